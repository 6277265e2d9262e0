// Starting the program on POSIX systems: fork and exec, with a
// pseudo-terminal where one is asked for.
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#if defined(__APPLE__) || defined(__NetBSD__) || defined(__OpenBSD__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/run_program.h"

namespace korvant::testing {
namespace {

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child: never returns.
[[noreturn]] void exec_in(const std::string& directory,
                          std::vector<std::string> argv,
                          const std::vector<std::string>& environment) {
  if (chdir(directory.c_str()) != 0) _exit(126);
  for (const std::string& entry : environment) {
    std::string copy = entry;
    std::size_t equals = copy.find('=');
    setenv(copy.substr(0, equals).c_str(), copy.substr(equals + 1).c_str(), 1);
  }
  std::vector<char*> args = c_strings(argv);
  execv(args[0], args.data());
  _exit(127);
}

int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_with_streams(const std::vector<std::string>& argv,
                     const std::string& directory,
                     const std::string& stdin_path, const std::string& out_path,
                     const std::string& err_path) {
  pid_t pid = fork();
  if (pid == -1) return -1;
  if (pid == 0) {
    int in = open(stdin_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    exec_in(directory, argv, {});
  }
  return wait_status(pid);
}

ProgramRun run_on_terminal(const std::vector<std::string>& argv,
                           const std::string& directory) {
  struct termios raw {};
  cfmakeraw(&raw);
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, &raw, nullptr);
  ProgramRun run;
  if (pid == -1) return run;
  if (pid == 0) {
    int out = open("/dev/null", O_WRONLY);
    if (out < 0) _exit(125);
    dup2(out, 1);
    exec_in(directory, argv, {"TERM=xterm", "NO_COLOR="});
  }
  char buffer[4096];
  for (;;) {
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      run.err.append(buffer, static_cast<std::size_t>(got));
    } else if (got == -1 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed the terminal
    }
  }
  close(terminal);
  run.status = wait_status(pid);
  return run;
}

}  // namespace korvant::testing
