// Every byte against the code page: the character it shows, and that
// character in UTF-8.

#include "bulletin/cp437.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cp437_glyphs.h"

namespace korvant {
namespace {

using namespace korvant::test;

TEST(Cp437Test, EveryByteShowsItsCharacterInUtf8) {
  std::vector<std::string> glyphs = cp437_glyphs();
  ASSERT_EQ(glyphs.size(), 256u);
  for (std::size_t byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const Utf8Glyph& glyph = cp437_utf8(static_cast<unsigned char>(byte));
    EXPECT_EQ(std::string(glyph.bytes, glyph.size), glyphs[byte]);
  }
  EXPECT_EQ(cp437_character(0xC4), U'\u2500');
  EXPECT_EQ(cp437_character(0x1B), U'\x1B');
}

}  // namespace
}  // namespace korvant
