// Runs the built korvant binary the way a shell or a nightly job would.
#ifndef KORVANT_TESTS_SUPPORT_RUN_PROGRAM_H_
#define KORVANT_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <string>
#include <vector>

namespace korvant::testing {

// What one run of a program gave back.
struct ProgramRun {
  int status = -1;  // exit status, or -1 if it did not exit normally
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// The system's empty device, which reads as an empty file.
#ifdef _WIN32
inline const std::string kNullDevice = "NUL";
#else
inline const std::string kNullDevice = "/dev/null";
#endif

// Runs `argv` (program path first, all of it UTF-8) in `directory`, with
// standard input from `stdin_path`.
ProgramRun run_program(const std::vector<std::string>& argv,
                       const std::string& directory,
                       const std::string& stdin_path = kNullDevice);

// The system's own part of run_program(): starts `argv` in `directory` with
// its standard streams on the three files and returns its exit status, or
// -1 if it did not exit normally.
int run_with_streams(const std::vector<std::string>& argv,
                     const std::string& directory,
                     const std::string& stdin_path, const std::string& out_path,
                     const std::string& err_path);

#ifndef _WIN32
// Runs `argv` in `directory` with standard error on a raw pseudo-terminal;
// `err` holds what the terminal received.
ProgramRun run_on_terminal(const std::vector<std::string>& argv,
                           const std::string& directory);
#endif

// `path` made absolute, in the system's own spelling. A child that runs in
// another directory (on Windows, on another drive) still finds it.
std::string absolute_path(const std::string& path);

// A fresh directory that is removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's absolute path.
  const std::string& path() const { return path_; }
  // `name` inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The bytes of the file at `path` (UTF-8), or "<missing>" when there is
// none.
std::string read_file(const std::string& path);

// Writes `bytes` to `path` (UTF-8).
void write_file(const std::string& path, const std::string& bytes);

}  // namespace korvant::testing

#endif  // KORVANT_TESTS_SUPPORT_RUN_PROGRAM_H_
