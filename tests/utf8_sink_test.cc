// The UTF-8 files: every byte of a bulletin as its CP437 character, sixteen
// bytes at a time where they allow it.

#include "bulletin/utf8_sink.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/cp437_glyphs.h"
#include "support/memory_streams.h"
#include "support/random_bulletins.h"

namespace korvant {
namespace {

using namespace korvant::test;

TEST(Utf8SinkTest, WritesEveryByteAsItsCharacterWithoutAByteOrderMark) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  MemorySink target;
  Utf8Sink sink(target);
  ASSERT_TRUE(sink.write(all.data(), 100));
  ASSERT_TRUE(sink.write(all.data() + 100, all.size() - 100));
  ASSERT_TRUE(sink.close());
  EXPECT_EQ(target.bytes, in_utf8(all));
  EXPECT_NE(target.bytes.substr(0, 3), "\xEF\xBB\xBF");
}

// A bulletin far past the bytes held before a send, all of whose bytes
// become three-byte characters (20,000 rules of 0xC4), in one write and in
// pieces: the buffer holds a whole block's encoding past its threshold.
TEST(Utf8SinkTest, EncodesABulletinOfThreeByteCharactersPastItsBuffer) {
  std::string rules;
  for (int i = 0; i < 20000; ++i) rules += std::string(80, '\xC4') + "\r\n";
  for (std::size_t piece : {rules.size(), std::size_t{70001}}) {
    SCOPED_TRACE(piece);
    MemorySink target;
    Utf8Sink sink(target);
    for (std::size_t at = 0; at < rules.size(); at += piece) {
      ASSERT_TRUE(
          sink.write(rules.data() + at, std::min(piece, rules.size() - at)));
    }
    ASSERT_TRUE(sink.close());
    EXPECT_TRUE(target.bytes == in_utf8(rules));
  }
}

// A byte that is not its own character in UTF-8, at every place of a run
// of letters that the eight-byte path would take whole: DEL is U+2302, a
// control byte its glyph, a high byte its character.
TEST(Utf8SinkTest, TakesNoOtherByteForPlainAsciiAnywhereInARun) {
  for (char odd : {'\x7F', '\x00', '\x1B', '\x1F', '\x80', '\xC4', '\xFF'}) {
    for (std::size_t at = 0; at < 24; ++at) {
      SCOPED_TRACE(std::to_string(static_cast<unsigned char>(odd)) + " at " +
                   std::to_string(at));
      std::string run(40, 'G');
      run[at] = odd;
      MemorySink target;
      Utf8Sink sink(target);
      ASSERT_TRUE(sink.write(run.data(), run.size()));
      ASSERT_TRUE(sink.close());
      EXPECT_EQ(target.bytes, in_utf8(run));
    }
  }
  EXPECT_EQ(in_utf8("\x7F"), "\xE2\x8C\x82");
}

// Random bulletins of the shapes the fast path tells apart (plain text,
// escape sequences, line ends, rules of one byte, other high bytes and
// controls), written whole and in random pieces, against the byte-by-byte
// rule.
TEST(Utf8SinkTest, AgreesWithTheByteByByteRuleOnRandomBulletins) {
  const std::vector<std::string> kPieces = {
      "Conference ",
      "\x1B[1;33m",
      "\r\n",
      std::string(11, '\xC4'),
      "\xB3\xDA\xFF",
      std::string("\x00\x7F\x01\a\b\t\f", 7),
      "x",
      "&<>"};
  std::mt19937 random(20261225);
  for (int round = 0; round < 2000; ++round) {
    std::string bulletin = random_bulletin(random, kPieces, 40);
    MemorySink target;
    Utf8Sink sink(target);
    ASSERT_TRUE(
        write_in_pieces(sink, bulletin, random, round % 2 == 0 ? 0 : 37));
    ASSERT_TRUE(sink.close());
    ASSERT_EQ(target.bytes, in_utf8(bulletin)) << visible(bulletin);
  }
}

}  // namespace
}  // namespace korvant
