// Runs the built korvant binary the way a shell or a nightly job would.
#ifndef KORVANT_TESTS_SUPPORT_RUN_PROGRAM_H_
#define KORVANT_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <chrono>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace korvant::test {

// What one run of a program gave back.
struct ProgramRun {
  int status = -1;  // exit status, 128 + N after signal N, or -1
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// The system's empty device, which reads as an empty file.
#ifdef _WIN32
inline const std::string kNullDevice = "NUL";
#else
inline const std::string kNullDevice = "/dev/null";
#endif

// True when the tests run the static programs of the tarballs
// (KORVANT_TEST_STATIC is set).
bool testing_static_programs();

// The words that start the program at `binary`: in a cross build, the
// emulator that runs it (CMAKE_CROSSCOMPILING_EMULATOR) comes first, with
// an empty library root for the static programs.
std::vector<std::string> program_command(const std::string& binary);

// `err` without the line qemu-user adds when a signal ends the program it
// runs ("qemu: uncaught target signal 3 (Quit) - core dumped").
std::string without_emulator_notes(std::string err);

// Runs `argv` (program path first, all of it UTF-8) in `directory`, with
// standard input from `stdin_path`.
ProgramRun run_program(const std::vector<std::string>& argv,
                       const std::string& directory,
                       const std::string& stdin_path = kNullDevice);

// The system's own part of run_program(): starts `argv` in `directory` with
// its standard streams on the three files and returns its status as
// ProgramRun has it.
int run_with_streams(const std::vector<std::string>& argv,
                     const std::string& directory,
                     const std::string& stdin_path, const std::string& out_path,
                     const std::string& err_path);

#ifndef _WIN32
// The environment a terminal run gets by default: a terminal that takes
// colour, and NO_COLOR empty.
inline const std::vector<std::string> kColorTerminal = {"TERM=xterm",
                                                        "NO_COLOR="};

// Runs `argv` in `directory` with standard error on a raw pseudo-terminal,
// with `environment` ("NAME=value") set; `err` holds what the terminal
// received.
ProgramRun run_on_terminal(
    const std::vector<std::string>& argv, const std::string& directory,
    const std::vector<std::string>& environment = kColorTerminal);

// Runs `argv` in `directory` with standard error (`stream` 2) or standard
// output (`stream` 1) on a pipe whose reader has quit; `err` holds what
// standard error got when it was not that pipe.
ProgramRun run_with_quit_reader(const std::vector<std::string>& argv,
                                const std::string& directory, int stream = 2);

// A program that runs while the test talks to it: its standard input is a
// pipe the test holds, and its standard error (a pipe, or a raw
// pseudo-terminal) is read as it comes.
class LiveProgram {
 public:
  // With `own_job` (on a terminal only), the program runs as a shell with
  // job control starts it: a terminal stop signal then stops it.
  LiveProgram(const std::vector<std::string>& argv,
              const std::string& directory, bool on_terminal,
              bool own_job = false);
  ~LiveProgram();
  LiveProgram(const LiveProgram&) = delete;
  LiveProgram& operator=(const LiveProgram&) = delete;

  // Reads standard error until it holds `text`; false if `timeout` passes
  // or the stream ends first.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout);
  // Writes `bytes` to the program's standard input.
  void feed(const std::string& bytes);
  // Closes the program's standard input.
  void end_input();
  // Sends signal `signal_number` to the program.
  void send(int signal_number);
  // True while the program is stopped (Linux only; false elsewhere).
  bool stopped() const;
  // Reads standard error for `time`: a pause that keeps a terminal that
  // nobody reads from filling up.
  void read_for(std::chrono::milliseconds time);
  // Fills the terminal's buffer towards the test with bytes of its own
  // ('F'), so that the program's next write there waits until the test
  // reads again.
  void fill_terminal();
  // What standard error has brought so far.
  const std::string& received() const { return run_.err; }
  // Reads standard error until the program is stopped; false if `timeout`
  // passes first.
  bool wait_until_stopped(std::chrono::milliseconds timeout);
  // Closes standard input, reads standard error to its end and waits for
  // the program to end.
  ProgramRun finish();

 private:
  // What one wait for standard error gave.
  enum class Read { kBytes, kEnded, kTimedOut };
  Read read_some(int timeout_ms);

  // The program itself: with own_job, not the session's leader.
  int target() const;
  // Kills the program, and the leader of its own job.
  void kill_all();

  bool own_job_ = false;
  int pid_ = -1;
  int input_ = -1;
  int errors_ = -1;
  ProgramRun run_;
};
#endif

// `path` made absolute, in the system's own spelling. A child that runs in
// another directory (on Windows, on another drive) still finds it.
std::string absolute_path(const std::string& path);

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_RUN_PROGRAM_H_
