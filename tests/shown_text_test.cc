/*
 * Checks, from a table of inputs and expected texts, that shown_text writes control bytes and
 * bytes that are not well-formed UTF-8 as \x with two hex digits, and keeps other text as it is.
 */
#include "console/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvant {
namespace {

struct ShownCase {
  const char* what;
  std::string text;
  std::string shown;
};

TEST(ShownTextTest, ShowsEveryControlAsAnEscape) {
  // The NUL case gives its length, 7, since a string made from the bare literal would stop at the
  // NUL. Literals are split before "2J" so that the hex escape cannot take the 2 as a digit.
  const ShownCase cases[] = {
      {"plain", "24.ASC", "24.ASC"},
      {"a window title", "\x1b]0;PWNED\x07", "\\x1b]0;PWNED\\x07"},
      {"a clear", "A\x1b[2J.ASC", "A\\x1b[2J.ASC"},
      {"NUL, CR, LF, TAB, DEL", std::string("a\0b\r\n\t\x7f", 7),
       "a\\x00b\\x0d\\x0a\\x09\\x7f"},
      {"UTF-8 stays", "caf\xc3\xa9 \xe2\x94\x80", "caf\xc3\xa9 \xe2\x94\x80"},
      {"C1 CSI as UTF-8",
       "\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"the last C1 and the first after", "\xc2\x9f\xc2\xa0",
       "\\xc2\\x9f\xc2\xa0"},
      {"a lone CSI byte",
       "\x9b"
       "2J",
       "\\x9b2J"},
      {"a cut character", "a\xe2\x94", "a\\xe2\\x94"},
      {"an over-long ESC", "\xc0\x9b", "\\xc0\\x9b"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"a four-byte character", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"a Windows path", "C:\\BBS\\24.ASC", "C:\\BBS\\24.ASC"},
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(shown_text(c.text), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace korvant
