// The SGR (colour) sequences of the ANSI bulletin, one name for each role:
// the entry's columns, the body's other lines, the closing rule, and the
// parts of the header. To recolour a part, change its line here.
#ifndef KORVANT_BULLETIN_SGR_H_
#define KORVANT_BULLETIN_SGR_H_

#include <string_view>

namespace korvant::sgr {

// Echo ID column of an entry (bright yellow).
inline constexpr std::string_view kEchoIdColumn = "\x1B[1;33m";
// The special-requirement code after the echo ID: reset, bright, blink.
inline constexpr std::string_view kRequirementCode = "\x1B[0;1;5m";
// Ends the blinking code, and the closing rule.
inline constexpr std::string_view kReset = "\x1B[0m";
// Conference name/subject column (bright cyan).
inline constexpr std::string_view kConferenceColumn = "\x1B[1;36m";
// Sponsor column (bright white).
inline constexpr std::string_view kSponsorColumn = "\x1B[1;37m";
// Net/node column (bright magenta).
inline constexpr std::string_view kNetNodeColumn = "\x1B[1;35m";
// Status column (bright green).
inline constexpr std::string_view kStatusColumn = "\x1B[1;32m";
// CAT column (bright blue).
inline constexpr std::string_view kCategoryColumn = "\x1B[1;34m";

// A rule line of the body (bright blue).
inline constexpr std::string_view kRuleLine = "\x1B[1;34m";
// A text line of the body (bright yellow).
inline constexpr std::string_view kTextLine = "\x1B[1;33m";
// The rule that closes the bulletin (bright blue), ended by kReset.
inline constexpr std::string_view kClosingRule = "\x1B[1;34m";

// The box around the title, from its top left corner (bright blue).
inline constexpr std::string_view kTitleBox = "\x1B[1;34m";
// The title in the box (red; the bold of the box stays on).
inline constexpr std::string_view kTitle = "\x1B[31m";
// The box again after the title, to its bottom line (blue, still bold).
inline constexpr std::string_view kTitleBoxEnd = "\x1B[34m";
// "Echolist Legend:" (white).
inline constexpr std::string_view kLegendHeading = "\x1B[37m";
// The sentence that opens each part of the legend (yellow).
inline constexpr std::string_view kLegendIntro = "\x1B[33m";
// A code in the legend (cyan).
inline constexpr std::string_view kLegendCode = "\x1B[36m";
// What a legend code means (white).
inline constexpr std::string_view kLegendMeaning = "\x1B[37m";
// The column header's names (yellow).
inline constexpr std::string_view kColumnHeader = "\x1B[33m";
// The rule under the column header (blue).
inline constexpr std::string_view kColumnRule = "\x1B[34m";

}  // namespace korvant::sgr

#endif  // KORVANT_BULLETIN_SGR_H_
