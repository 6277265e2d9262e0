// Starting the program on POSIX systems: fork and exec, with a
// pseudo-terminal where one is asked for.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#if defined(__APPLE__) || defined(__NetBSD__) || defined(__OpenBSD__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/run_program.h"

namespace korvant::test {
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
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // As a shell reports a process that a signal ended.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void redirect(int from, int to) {
  if (dup2(from, to) == -1) _exit(125);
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
    redirect(in, 0);
    redirect(out, 1);
    redirect(err, 2);
    exec_in(directory, argv, {});
  }
  return wait_status(pid);
}

ProgramRun run_on_terminal(const std::vector<std::string>& argv,
                           const std::string& directory,
                           const std::vector<std::string>& environment) {
  struct termios raw {};
  cfmakeraw(&raw);
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, &raw, nullptr);
  ProgramRun run;
  if (pid == -1) return run;
  if (pid == 0) {
    int out = open("/dev/null", O_WRONLY);
    if (out < 0) _exit(125);
    redirect(out, 1);
    exec_in(directory, argv, environment);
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

ProgramRun run_with_quit_reader(const std::vector<std::string>& argv,
                                const std::string& directory) {
  int pipe_ends[2];
  ProgramRun run;
  if (pipe(pipe_ends) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(125);
    redirect(null, 0);
    redirect(null, 1);
    redirect(pipe_ends[1], 2);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    exec_in(directory, argv, {});
  }
  // With both ends closed here, nobody is left to read.
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  if (pid == -1) return run;
  run.status = wait_status(pid);
  return run;
}

LiveProgram::LiveProgram(const std::vector<std::string>& argv,
                         const std::string& directory, bool on_terminal) {
  int input[2];
  if (pipe(input) != 0) throw std::runtime_error("no pipe for the input");
  int errors[2] = {-1, -1};
  if (on_terminal) {
    struct termios raw {};
    cfmakeraw(&raw);
    pid_ = forkpty(&errors_, nullptr, &raw, nullptr);
  } else {
    if (pipe(errors) != 0) throw std::runtime_error("no pipe for errors");
    pid_ = fork();
    errors_ = errors[0];
  }
  if (pid_ == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0) _exit(125);
    redirect(input[0], 0);
    redirect(null, 1);
    if (!on_terminal) redirect(errors[1], 2);
    close(input[0]);
    close(input[1]);
    if (!on_terminal) close(errors[0]);
    if (!on_terminal) close(errors[1]);
    exec_in(directory, argv,
            on_terminal ? kColorTerminal : std::vector<std::string>{});
  }
  close(input[0]);
  if (!on_terminal) close(errors[1]);
  input_ = input[1];
  if (pid_ == -1) throw std::runtime_error("cannot start the program");
}

LiveProgram::~LiveProgram() {
  if (input_ >= 0) close(input_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    wait_status(pid_);
  }
  if (errors_ >= 0) close(errors_);
}

// A pseudo-terminal reports EIO once the program has closed it.
LiveProgram::Read LiveProgram::read_some(int timeout_ms) {
  struct pollfd ready {};
  ready.fd = errors_;
  ready.events = POLLIN;
  if (poll(&ready, 1, timeout_ms) <= 0) return Read::kTimedOut;
  char buffer[4096];
  ssize_t got = read(errors_, buffer, sizeof buffer);
  if (got <= 0) return Read::kEnded;
  run_.err.append(buffer, static_cast<std::size_t>(got));
  return Read::kBytes;
}

bool LiveProgram::wait_for(const std::string& text,
                           std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (run_.err.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 ||
        read_some(static_cast<int>(left.count())) != Read::kBytes) {
      return false;
    }
  }
  return true;
}

void LiveProgram::feed(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(input_, bytes.data() + done, bytes.size() - done);
    if (put <= 0) throw std::runtime_error("cannot feed the program");
    done += static_cast<std::size_t>(put);
  }
}

void LiveProgram::end_input() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void LiveProgram::send(int signal_number) { kill(pid_, signal_number); }

ProgramRun LiveProgram::finish() {
  end_input();
  // Ten silent seconds mean the program hangs: it is killed, and the
  // status then tells.
  Read read = Read::kBytes;
  while (read == Read::kBytes) read = read_some(10000);
  if (read == Read::kTimedOut) kill(pid_, SIGKILL);
  run_.status = wait_status(pid_);
  pid_ = -1;
  run_.err = without_emulator_notes(run_.err);
  return run_;
}

}  // namespace korvant::test
