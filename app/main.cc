// korvant: turns a GT Network echolist into an ASCII and an ANSI bulletin.

#include <cstdio>

#include "app/command_line.h"
#include "console/console.h"
#include "console/terminal.h"
#include "io/standard_stream_sink.h"
#include "io/standard_streams.h"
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
  return korvant::run_with_utf8_arguments(argc, argv, run);
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
