// The command-line rules of the korvant-update program.
#ifndef KORVANT_UPDATE_UPDATE_COMMAND_LINE_H_
#define KORVANT_UPDATE_UPDATE_COMMAND_LINE_H_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "io/byte_sink.h"
#include "update/update_bulletins.h"
#include "update/update_status.h"

namespace korvant {

// The command line taken apart, or the reason it cannot be.
struct ParsedLine {
  UpdateRequest request;
  std::optional<std::string> information;  // --help or --version text
  std::string error;                       // empty when it is sound
};

// Takes korvant-update's command line apart (`argv` with the program's
// name first).
ParsedLine parse_update_command_line(int argc, const char* const* argv);

// Reads the seconds of --wait into `wait`: a whole number, saturated at
// the longest wait there is. False when `text` is no such number.
bool parse_wait(std::string_view text, std::chrono::seconds& wait);

// Runs korvant-update for `argv` (program name first): --help or --version
// print to `standard_output`; otherwise an update of the bulletins, with
// its progress on standard error when `terminal` is true (in colour when
// `color` is) and one line on `standard_error` when it fails.
int run_update_command_line(ByteSink& standard_output, ByteSink& standard_error,
                            bool terminal, bool color, int argc,
                            const char* const* argv);

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_COMMAND_LINE_H_
