// Console messages, fixture lines and golden bytes that several tests share,
// written out here rather than taken from the code under test.
#ifndef KORVANT_TESTS_SUPPORT_SAMPLES_H_
#define KORVANT_TESTS_SUPPORT_SAMPLES_H_

#include <cstddef>
#include <optional>
#include <string>

#include "support/file_bytes.h"

namespace korvant::test {

// The console's message before the header is written.
inline const std::string kStandby =
    "\n\n\rStandby....  Creating Echolist Bulletins \n\r";

// An 80-byte E line that fills every column.
inline const std::string kEntry =
    "E01/001* GT NETWORK ANNOUNCEMENTS     Ada Kowalski      001/001 NEW      "
    " GTN";

// Bytes on disk of each bulletin's header: 29 lines, every LF as CR LF.
constexpr std::size_t kAsciiHeaderSize = 2074;
constexpr std::size_t kAnsiHeaderSize = 2721;

// The first `size` bytes of golden bulletin `name` (tests/golden/). A file
// that is missing or too short gives a text that names it and that no
// bulletin equals, so that the tests that need it fail and say which file
// it is, while the others run.
inline std::string golden_prefix(const std::string& name, std::size_t size) {
  std::optional<std::string> bytes =
      file_bytes(KORVANT_SOURCE_DIR "/tests/golden/" + name);
  if (!bytes || bytes->size() < size) {
    return "<tests/golden/" + name + " is missing or shorter than " +
           std::to_string(size) + " bytes>";
  }
  return bytes->substr(0, size);
}

// The ASCII bulletin's header as it stands on disk, from the golden file.
inline const std::string& golden_ascii_header() {
  static const std::string header =
      golden_prefix("GTLIST.ASC", kAsciiHeaderSize);
  return header;
}

// The ANSI bulletin's header as it stands on disk, from the golden file.
inline const std::string& golden_ansi_header() {
  static const std::string header =
      golden_prefix("GTLIST.ANS", kAnsiHeaderSize);
  return header;
}

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_SAMPLES_H_
