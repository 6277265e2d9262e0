// Measures what a sysop waits for on a real, small echolist: the start-up.
// Spawns PROGRAM (korvant or korvant-update) on the echolist and a floor
// in alternation, many times each, and prints both medians and their
// ratio.
//
//   startup PROGRAM ECHOLIST [RUNS [FOLDER [OTHER FLOOR]]]
//
// Both write their two outputs into a scratch folder made in FOLDER
// (default 1000 runs each, /tmp), their console and standard output go to
// /dev/null. The program's first run, not timed, makes its bulletins.
// Without OTHER, every timed run of korvant-update then finds them
// unchanged, and the floor is `tee T1 T2 < ECHOLIST`, tee found on PATH.
// With OTHER, a list that differs from ECHOLIST, the program's runs take
// the two lists in turn, so that each replaces both bulletins, and the
// floor is FLOOR (floor_bench) replacing two files of the bulletins' sizes
// as carefully as the program must.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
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
  for (const char* name :
       {"K1", "K2", ".K1.lock", ".K2.lock", "T1", "T2", "F1", "F2"}) {
    (void)std::remove((folder + "/" + name).c_str());
  }
  (void)rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc == 6) {
    (void)std::fprintf(
        stderr,
        "usage: startup PROGRAM ECHOLIST [RUNS [FOLDER [OTHER FLOOR]]]\n");
    return 2;
  }
  const bool changing = argc > 6;
  long runs = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1000;
  if (runs < 1) runs = 1;
  std::string pattern =
      std::string(argc > 4 ? argv[4] : "/tmp") + "/korvant-startup.XXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back('\0');
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string out = folder.data();
  const Command korvant{{argv[1], argv[2], out + "/K1", out + "/K2"}, nullptr};
  Command other = korvant;
  if (changing) other.argv[1] = argv[5];
  Command floor{{"tee", out + "/T1", out + "/T2"}, argv[2]};

  if (time_run(korvant) < 0) {
    (void)std::fprintf(stderr, "the program failed\n");
    return 1;
  }
  if (changing) {
    struct stat one {};
    struct stat two {};
    if (stat((out + "/K1").c_str(), &one) != 0 ||
        stat((out + "/K2").c_str(), &two) != 0) {
      std::perror("stat");
      return 1;
    }
    floor = Command{{argv[6], "--replace", argv[2],
                     out + "/F1=" + std::to_string(one.st_size),
                     out + "/F2=" + std::to_string(two.st_size)},
                    nullptr};
  }
  std::vector<long long> korvant_times;
  std::vector<long long> floor_times;
  for (long i = 0; i < runs; ++i) {
    long long k = time_run(changing && i % 2 == 0 ? other : korvant);
    long long t = time_run(floor);
    if (k < 0 || t < 0) {
      (void)std::fprintf(stderr, "a run failed\n");
      return 1;
    }
    korvant_times.push_back(k);
    floor_times.push_back(t);
  }
  remove_scratch(out);

  double k = median_ms(korvant_times);
  double t = median_ms(floor_times);
  std::string name = argv[1];
  name = name.substr(name.rfind('/') + 1);
  (void)std::printf("start-up in %s, %ld alternating runs each, median%s\n",
                    argc > 4 ? argv[4] : "/tmp", runs,
                    changing ? ", every run a changing night" : "");
  (void)std::printf("  %-34s %8.3f ms\n", (name + " LIST K1 K2").c_str(), k);
  (void)std::printf(
      "  %-34s %8.3f ms\n",
      changing ? "floor: two files replaced carefully" : "tee T1 T2 < LIST", t);
  (void)std::printf("  %-34s %8.2f\n", "ratio", k / t);
  return 0;
}
