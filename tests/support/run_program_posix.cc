// Starting the program on POSIX systems: fork and exec, with a
// pseudo-terminal where one is asked for.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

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

// Stands for a stream on a new raw pseudo-terminal in spawn().
constexpr int kTerminal = -2;

// A descriptor of this process that no child keeps: closed at exec.
int kept_here(int descriptor) {
  if (descriptor >= 0) (void)fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return descriptor;
}

// Starts `argv` in `directory` with standard input, output and error on
// `in`, `out` and `err`: descriptors of this process, which the child gets
// as its own, or kTerminal for a new raw pseudo-terminal, whose side that
// the test reads comes back in `terminal`. Every other descriptor of this
// process must be close-on-exec (kept_here). The child's pid, or -1.
//
// With `own_job`, the program runs as a job of the terminal's session, as
// a shell with job control starts it: in a process group of its own, in
// the foreground, with the session's leader waiting for it, so that the
// group is no orphan and a terminal stop signal stops it. The leader ends
// with the program's status.
pid_t spawn(const std::vector<std::string>& argv, const std::string& directory,
            int in, int out, int err,
            const std::vector<std::string>& environment = {},
            int* terminal = nullptr, bool own_job = false) {
  pid_t pid = -1;
  if (in == kTerminal || out == kTerminal || err == kTerminal) {
    struct termios raw {};
    cfmakeraw(&raw);
    pid = forkpty(terminal, nullptr, &raw, nullptr);
  } else {
    pid = fork();
  }
  if (pid != 0) return pid;
  const int streams[] = {in, out, err};
  for (int target = 0; target < 3; ++target) {
    if (streams[target] >= 0) redirect(streams[target], target);
  }
  if (own_job) {
    pid_t job = fork();
    if (job == -1) _exit(125);
    if (job == 0) {
      (void)setpgid(0, 0);
      while (tcgetpgrp(2) != getpid()) usleep(1000);
      exec_in(directory, argv, environment);
    }
    (void)setpgid(job, job);
    if (tcsetpgrp(2, job) != 0) _exit(125);
    int status = wait_status(job);
    _exit(status < 0 ? 125 : status);
  }
  exec_in(directory, argv, environment);
}

}  // namespace

int run_with_streams(const std::vector<std::string>& argv,
                     const std::string& directory,
                     const std::string& stdin_path, const std::string& out_path,
                     const std::string& err_path) {
  int in = kept_here(open(stdin_path.c_str(), O_RDONLY));
  int out =
      kept_here(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  int err =
      kept_here(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  pid_t pid = -1;
  if (in >= 0 && out >= 0 && err >= 0) {
    pid = spawn(argv, directory, in, out, err);
  }
  for (int descriptor : {in, out, err}) {
    if (descriptor >= 0) close(descriptor);
  }
  return pid == -1 ? -1 : wait_status(pid);
}

ProgramRun run_on_terminal(const std::vector<std::string>& argv,
                           const std::string& directory,
                           const std::vector<std::string>& environment) {
  ProgramRun run;
  int null = kept_here(open("/dev/null", O_WRONLY));
  if (null < 0) return run;
  int terminal = -1;
  pid_t pid = spawn(argv, directory, kTerminal, null, kTerminal, environment,
                    &terminal);
  kept_here(terminal);
  close(null);
  if (pid == -1) return run;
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
                                const std::string& directory, int stream) {
  ProgramRun run;
  int gone[2];
  int errors[2];
  if (pipe(gone) != 0) return run;
  if (pipe(errors) != 0) {
    close(gone[0]);
    close(gone[1]);
    return run;
  }
  for (int end : {gone[1], errors[0], errors[1]}) kept_here(end);
  // The reader is gone before the program starts, not some time after: a
  // write it made first would otherwise find room in the pipe.
  close(gone[0]);
  int null = kept_here(open("/dev/null", O_RDWR));
  pid_t pid = -1;
  if (null >= 0) {
    pid = stream == 1 ? spawn(argv, directory, null, gone[1], errors[1])
                      : spawn(argv, directory, null, null, gone[1]);
  }
  close(gone[1]);
  close(errors[1]);
  if (null >= 0) close(null);
  if (pid != -1) run.status = wait_status(pid);
  char buffer[4096];
  for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;) {
    run.err.append(buffer, static_cast<std::size_t>(got));
  }
  close(errors[0]);
  return run;
}

LiveProgram::LiveProgram(const std::vector<std::string>& argv,
                         const std::string& directory, bool on_terminal,
                         bool own_job)
    : own_job_(on_terminal && own_job) {
  int input[2];
  if (pipe(input) != 0) throw std::runtime_error("no pipe for the input");
  kept_here(input[0]);
  input_ = kept_here(input[1]);
  int null = kept_here(open("/dev/null", O_WRONLY));
  if (null < 0) throw std::runtime_error("no /dev/null");
  if (on_terminal) {
    pid_ = spawn(argv, directory, input[0], null, kTerminal, kColorTerminal,
                 &errors_, own_job_);
    kept_here(errors_);
  } else {
    int errors[2];
    if (pipe(errors) != 0) throw std::runtime_error("no pipe for errors");
    errors_ = kept_here(errors[0]);
    kept_here(errors[1]);
    pid_ = spawn(argv, directory, input[0], null, errors[1]);
    close(errors[1]);
  }
  close(input[0]);
  close(null);
  if (pid_ == -1) throw std::runtime_error("cannot start the program");
}

LiveProgram::~LiveProgram() {
  if (input_ >= 0) close(input_);
  if (pid_ > 0) {
    kill_all();
    wait_status(pid_);
  }
  if (errors_ >= 0) close(errors_);
}

int LiveProgram::target() const {
  if (!own_job_) return pid_;
  // The job is the terminal's foreground group, its leader the program.
  pid_t job = tcgetpgrp(errors_);
  return job > 0 ? job : pid_;
}

void LiveProgram::kill_all() {
  if (own_job_) (void)kill(-target(), SIGKILL);
  (void)kill(pid_, SIGKILL);
}

bool LiveProgram::stopped() const {
#ifdef __linux__
  std::string stat =
      file_bytes("/proc/" + std::to_string(target()) + "/stat").value_or("");
  // "pid (name) S ...": the state follows the name's closing parenthesis.
  std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() &&
         stat[end + 2] == 'T';
#else
  return false;
#endif
}

void LiveProgram::read_for(std::chrono::milliseconds time) {
  auto deadline = std::chrono::steady_clock::now() + time;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    if (read_some(static_cast<int>(left.count())) == Read::kEnded) {
      std::this_thread::sleep_until(deadline);
      return;
    }
  }
}

// The terminal moves what it was given on to the reader's side in the
// background, which makes room again: it is full once a pause brings none.
void LiveProgram::fill_terminal() {
  int terminal = open(ptsname(errors_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (terminal < 0) throw std::runtime_error("cannot open the terminal");
  const std::string block(4096, 'F');
  for (bool took = true; took;) {
    took = false;
    for (std::size_t size : {block.size(), std::size_t{1}}) {
      while (write(terminal, block.data(), size) > 0) took = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  close(terminal);
}

bool LiveProgram::wait_until_stopped(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!stopped()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    read_for(std::chrono::milliseconds(10));
  }
  return true;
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

void LiveProgram::send(int signal_number) { kill(target(), signal_number); }

ProgramRun LiveProgram::finish() {
  end_input();
  // Ten silent seconds mean the program hangs: it is killed, and the
  // status then tells.
  Read read = Read::kBytes;
  while (read == Read::kBytes) read = read_some(10000);
  if (read == Read::kTimedOut) kill_all();
  run_.status = wait_status(pid_);
  pid_ = -1;
  run_.err = without_emulator_notes(run_.err);
  return run_;
}

}  // namespace korvant::test
