// Named escape sequences and byte helpers shared by the tests.
#ifndef KORVANT_TESTS_SUPPORT_BYTES_H_
#define KORVANT_TESTS_SUPPORT_BYTES_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/sgr.h"

namespace korvant::test {

// The ANSI bulletin's sequences by the role each plays, from their one
// home, bulletin/sgr.h: a test that checks where a role's colour goes
// says the role, and a colour changed there changes them all. The golden
// files, written by hand, pin the colours' own bytes.
inline const std::string kEchoIdColour{sgr::kEchoIdColumn};
inline const std::string kBlink{sgr::kRequirementCode};
inline const std::string kReset{sgr::kReset};
inline const std::string kConferenceColour{sgr::kConferenceColumn};
inline const std::string kSponsorColour{sgr::kSponsorColumn};
inline const std::string kNetNodeColour{sgr::kNetNodeColumn};
inline const std::string kStatusColour{sgr::kStatusColumn};
inline const std::string kCategoryColour{sgr::kCategoryColumn};
inline const std::string kRuleColour{sgr::kRuleLine};
inline const std::string kTextColour{sgr::kTextLine};
inline const std::string kClosingColour{sgr::kClosingRule};
// The title box's colour, where a header line's literal bytes are checked.
inline const std::string kBrightBlue = "\x1B[1;34m";

// Console foreground sequences for the palette colours the program uses.
inline const std::string kConsoleRed = "\x1B[31m";
inline const std::string kConsoleLightBlue = "\x1B[94m";
inline const std::string kConsoleLightRed = "\x1B[91m";
inline const std::string kConsoleYellow = "\x1B[93m";
inline const std::string kConsoleWhite = "\x1B[97m";
inline const std::string kConsoleDefault = "\x1B[39m";

// Lines in the form of an update's record: each its word and, for a file,
// its target and its name ("new", TARGET, FILE names a new file, "commit"
// the decision to put the new files in place), every field ended by a NUL
// and the line by a newline.
inline std::string record_lines(
    std::initializer_list<std::vector<std::string>> lines) {
  std::string out;
  for (const std::vector<std::string>& fields : lines) {
    for (const std::string& field : fields) {
      out += field;
      out += '\0';
    }
    out += '\n';
  }
  return out;
}

// The box-drawing horizontal of code page 437.
constexpr char kBar = '\xC4';

// n box-drawing horizontals in a row.
inline std::string bars(std::size_t n) { return std::string(n, kBar); }

// `text` as it stands on disk: every LF as CR LF.
inline std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Every string of `lines`, one after the other.
template <typename Lines>
std::string joined(const Lines& lines) {
  std::string all;
  for (const auto& line : lines) all += line;
  return all;
}

// `text` with control bytes and bytes above 0x7E shown as \xNN, for
// readable failure messages.
inline std::string visible(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_BYTES_H_
