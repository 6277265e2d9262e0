// The command-line rules of the korvant program.
#ifndef KORVANT_APP_COMMAND_LINE_H_
#define KORVANT_APP_COMMAND_LINE_H_

#include "bulletin/exit_status.h"
#include "console/console.h"
#include "io/byte_sink.h"
#include "io/disk.h"

namespace korvant {

// Runs the program for `argv` (program name first): --help or --version
// alone print to `standard_output`; no echolist gives the usage text;
// otherwise a conversion through `disk`, with the closing message on
// success.
ExitStatus run_command_line(Console& console, ByteSink& standard_output,
                            int argc, const char* const* argv,
                            Disk& disk = system_disk());

}  // namespace korvant

#endif  // KORVANT_APP_COMMAND_LINE_H_
