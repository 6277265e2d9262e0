// The command-line rules of the korvant program.
#ifndef KORVANT_APP_COMMAND_LINE_H_
#define KORVANT_APP_COMMAND_LINE_H_

#include "bulletin/create_bulletins.h"
#include "console/console.h"

namespace korvant {

// Runs the program for `argv` (program name first): usage text without an
// echolist, otherwise a conversion and the closing message on success.
ExitStatus run_command_line(Console& console, int argc,
                            const char* const* argv);

}  // namespace korvant

#endif  // KORVANT_APP_COMMAND_LINE_H_
