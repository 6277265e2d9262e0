// korvant-update: puts a new pair of bulletins in place only when it is
// whole, for the nightly job that nobody watches.

#include <csignal>
#include <cstdio>

#include "console/terminal.h"
#include "io/standard_stream_sink.h"
#include "io/standard_streams.h"
#include "update/update_command_line.h"
#ifdef _WIN32
#include "io/system_text.h"
#endif

namespace {

// Runs the program on arguments that are UTF-8 on every system.
int run(int argc, const char* const* argv) {
  korvant::prepare_standard_streams();
#ifndef _WIN32
  // A file-size limit makes a write fail, which the update reports and
  // undoes, rather than end the process and leave its files behind.
  (void)std::signal(SIGXFSZ, SIG_IGN);
#endif
  korvant::StandardStreamSink stderr_sink(stderr);
  korvant::StandardStreamSink stdout_sink(stdout);
  // An interrupt must take the temporary files along, terminal or not.
  korvant::TerminalSession terminal(true);
  return korvant::run_update_command_line(stdout_sink, stderr_sink,
                                          terminal.is_terminal(),
                                          terminal.color(), argc, argv);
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
