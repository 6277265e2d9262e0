// Measures what a sysop waits for on a real, small echolist: the start-up.
// Spawns korvant on the sample echolist and `tee T1 T2 < sample` in
// alternation, many times each, and prints both medians and their ratio.
//
//   startup KORVANT SAMPLE [RUNS]     (default 1000 runs each)
//
// Both write their two outputs into a scratch folder, their console and
// standard output go to /dev/null, and tee is found on PATH.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// What one program is started with.
struct Command {
  std::vector<std::string> argv;
  const char* input;  // standard input, or nullptr for /dev/null
};

// Starts `command` and waits for it; the wall time in nanoseconds, or -1
// when it could not start or failed.
long long time_run(const Command& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, command.input ? command.input : "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& word : command.argv) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);

  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int failed =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  int status = 0;
  if (failed == 0) waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start)
      .count();
}

double median_ms(std::vector<long long> times) {
  std::sort(times.begin(), times.end());
  std::size_t n = times.size();
  long long middle =
      n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  return static_cast<double>(middle) / 1e6;
}

void remove_scratch(const std::string& folder) {
  for (const char* name : {"K1", "K2", "T1", "T2"}) {
    (void)std::remove((folder + "/" + name).c_str());
  }
  (void)rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    (void)std::fprintf(stderr, "usage: startup KORVANT SAMPLE [RUNS]\n");
    return 2;
  }
  long runs = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1000;
  if (runs < 1) runs = 1;
  char folder[] = "/tmp/korvant-startup.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string out = folder;
  const Command korvant{{argv[1], argv[2], out + "/K1", out + "/K2"}, nullptr};
  const Command tee{{"tee", out + "/T1", out + "/T2"}, argv[2]};

  std::vector<long long> korvant_times;
  std::vector<long long> tee_times;
  for (long i = 0; i < runs; ++i) {
    long long k = time_run(korvant);
    long long t = time_run(tee);
    if (k < 0 || t < 0) {
      (void)std::fprintf(stderr, "a run failed\n");
      return 1;
    }
    korvant_times.push_back(k);
    tee_times.push_back(t);
  }
  remove_scratch(out);

  double k = median_ms(korvant_times);
  double t = median_ms(tee_times);
  (void)std::printf("start-up, %ld alternating runs each, median\n", runs);
  (void)std::printf("  korvant SAMPLE K1 K2   %8.3f ms\n", k);
  (void)std::printf("  tee T1 T2 < SAMPLE     %8.3f ms\n", t);
  (void)std::printf("  ratio korvant/tee      %8.2f   (target <= 1.0)\n",
                    k / t);
  return 0;
}
