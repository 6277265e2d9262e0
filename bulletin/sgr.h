// The SGR (colour) sequences that the ANSI bulletin's body and closing rule
// carry, by the colour they select. The header lines carry theirs inline,
// as part of their fixed text.
#ifndef KORVANT_BULLETIN_SGR_H_
#define KORVANT_BULLETIN_SGR_H_

#include <string_view>

namespace korvant::sgr {

// Echo ID column and text lines.
inline constexpr std::string_view kBrightYellow = "\x1B[1;33m";
// The special-requirement code: reset, bright, blink.
inline constexpr std::string_view kBlink = "\x1B[0;1;5m";
// Ends the blinking code, and the closing rule.
inline constexpr std::string_view kReset = "\x1B[0m";
// Conference name/subject column.
inline constexpr std::string_view kBrightCyan = "\x1B[1;36m";
// Sponsor column.
inline constexpr std::string_view kBrightWhite = "\x1B[1;37m";
// Net/node column.
inline constexpr std::string_view kBrightMagenta = "\x1B[1;35m";
// Status column.
inline constexpr std::string_view kBrightGreen = "\x1B[1;32m";
// CAT column, rule lines and the closing rule.
inline constexpr std::string_view kBrightBlue = "\x1B[1;34m";

}  // namespace korvant::sgr

#endif  // KORVANT_BULLETIN_SGR_H_
