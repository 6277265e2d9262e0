// korvant: turns a GT Network echolist into an ASCII and an ANSI bulletin.

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/standard_streams.h"
#include "console/console.h"
#include "console/terminal.h"
#include "io/standard_stream_sink.h"
#ifdef _WIN32
#include "io/system_text.h"
#endif

namespace {

// Runs the program on arguments that are UTF-8 on every system.
int run(int argc, const char* const* argv) {
  korvant::prepare_standard_streams();
  korvant::StandardStreamSink stderr_sink(stderr);
  korvant::StandardStreamSink stdout_sink(stdout);
  korvant::TerminalSession terminal;
  korvant::Console console(stderr_sink, terminal.color());
  korvant::ExitStatus status =
      korvant::run_command_line(console, stdout_sink, argc, argv);
  console.finish();
  return status;
}

}  // namespace

#ifdef _WIN32
// The narrow arguments of main() would lose every character outside the
// ANSI code page; the wide ones are the paths exactly as given.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments = korvant::utf8_arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  pointers.push_back(nullptr);
  return run(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
