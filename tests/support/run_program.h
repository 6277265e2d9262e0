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

// Runs `argv` (program path first) in `directory`, with standard input
// from `stdin_path` and the extra environment entries `environment`.
ProgramRun run_program(const std::vector<std::string>& argv,
                       const std::string& directory,
                       const std::string& stdin_path = "/dev/null",
                       const std::vector<std::string>& environment = {});

// Runs `argv` in `directory` with standard error on a raw pseudo-terminal;
// `err` holds what the terminal received.
ProgramRun run_on_terminal(const std::vector<std::string>& argv,
                           const std::string& directory);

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

// The bytes of the file at `path`, or "<missing>" when there is none.
std::string read_file(const std::string& path);

// Writes `bytes` to `path`.
void write_file(const std::string& path, const std::string& bytes);

}  // namespace korvant::testing

#endif  // KORVANT_TESTS_SUPPORT_RUN_PROGRAM_H_
