#include "support/run_program.h"

#include <cstdlib>
#include <filesystem>

#include "support/system_path.h"

namespace korvant::test {

bool testing_static_programs() {
  return std::getenv("KORVANT_TEST_STATIC") != nullptr;
}

std::vector<std::string> program_command(const std::string& binary) {
  std::vector<std::string> words;
#ifdef KORVANT_EMULATOR
  // The build gives the emulator's words separated by single spaces.
  std::string emulator =
      testing_static_programs() ? KORVANT_STATIC_EMULATOR : KORVANT_EMULATOR;
  for (std::size_t start = 0; start < emulator.size();) {
    std::size_t end = emulator.find(' ', start);
    if (end == std::string::npos) end = emulator.size();
    if (end > start) words.push_back(emulator.substr(start, end - start));
    start = end + 1;
  }
#endif
  words.push_back(binary);
  return words;
}

std::string without_emulator_notes(std::string err) {
  const std::string note = "qemu: uncaught target signal ";
  std::size_t at = err.find(note);
  if (at == std::string::npos) return err;
  std::size_t end = err.find('\n', at);
  err.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  return err;
}

ProgramRun run_program(const std::vector<std::string>& argv,
                       const std::string& directory,
                       const std::string& stdin_path) {
  ScratchDir capture;
  std::string out_path = capture.file("stdout");
  std::string err_path = capture.file("stderr");
  ProgramRun run;
  run.status =
      run_with_streams(argv, directory, stdin_path, out_path, err_path);
  run.out = read_file(out_path);
  run.err = without_emulator_notes(read_file(err_path));
  return run;
}

std::string absolute_path(const std::string& path) {
  return utf8_path(std::filesystem::absolute(system_path(path)));
}

}  // namespace korvant::test
