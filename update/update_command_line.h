// The command-line rules of the korvant-update program.
#ifndef KORVANT_UPDATE_UPDATE_COMMAND_LINE_H_
#define KORVANT_UPDATE_UPDATE_COMMAND_LINE_H_

#include <chrono>
#include <string_view>

#include "update/update_status.h"
#include "io/byte_sink.h"

namespace korvant {

// Reads the seconds of --wait into `wait`: a whole number, saturated at
// the longest wait there is. False when `text` is no such number.
bool parse_wait(std::string_view text, std::chrono::seconds& wait);

// Runs korvant-update for `argv` (program name first): --help or --version
// print to `standard_output`; otherwise an update of the bulletins, with
// its progress on standard error when `terminal` is true (in colour when
// `color` is) and one line on `standard_error` when it fails.
int run_update_command_line(ByteSink& standard_output,
                                   ByteSink& standard_error, bool terminal,
                                   bool color, int argc,
                                   const char* const* argv);

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_COMMAND_LINE_H_
