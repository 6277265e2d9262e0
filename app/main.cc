// korvant: turns a GT Network echolist into an ASCII and an ANSI bulletin.

#include <cstdio>

#include "app/command_line.h"
#include "console/console.h"
#include "console/terminal.h"

int main(int argc, char** argv) {
  korvant::prepare_standard_streams();
  korvant::StandardStreamSink stderr_sink(stderr);
  korvant::StandardStreamSink stdout_sink(stdout);
  korvant::Console console(stderr_sink, korvant::stderr_wants_colour());
  korvant::ExitStatus status =
      korvant::run_command_line(console, stdout_sink, argc, argv);
  console.finish();
  return status;
}
