// The hidden names beside a bulletin fit one folder entry whatever the
// bulletin's own name, and a later run finds them again by their start.

#include <string>

#include <gtest/gtest.h>

#include "update/update_names.h"

namespace korvant {
namespace {

TEST(UpdateNamesTest, SiblingsAreHiddenBesideTheBulletin) {
  EXPECT_EQ(sibling_name("gen/24.ASC", SiblingKind::kNew, 0),
            "gen/.24.ASC.new-000000");
  EXPECT_EQ(sibling_name("24.ASC", SiblingKind::kOld, 31),
            ".24.ASC.old-v00000");
  EXPECT_EQ(lock_name("/bbs/gen/24.ASC"), "/bbs/gen/.24.ASC.lock");
  EXPECT_EQ(record_name("/bbs/gen/24.ASC"), "/bbs/gen/.24.ASC.commit");
}

TEST(UpdateNamesTest, EveryNameFitsWhateverTheBulletinsLength) {
  for (std::size_t length = 1; length <= kNameLimit; ++length) {
    // A two-byte UTF-8 character at every place that a cut could split.
    std::string name(length, 'a');
    for (std::size_t i = 0; i + 1 < length; i += 7) {
      name[i] = '\xC3';
      name[i + 1] = '\xA9';
    }
    std::string names[] = {sibling_name("d/" + name, SiblingKind::kNew, 12345),
                           sibling_name("d/" + name, SiblingKind::kOld, 12345),
                           lock_name("d/" + name), record_name("d/" + name)};
    for (const std::string& made : names) {
      SCOPED_TRACE(made);
      ASSERT_EQ(made.compare(0, 2, "d/"), 0);
      EXPECT_LE(made.size() - 2, kNameLimit);
      // No cut leaves half a character behind.
      std::size_t end = made.find('~');
      if (end != std::string::npos) {
        EXPECT_NE(static_cast<unsigned char>(made[end - 1]), 0xC3);
      }
    }
    std::string prefix = sibling_prefix("d/" + name, SiblingKind::kNew);
    EXPECT_EQ(names[0].compare(0, prefix.size(), prefix), 0);
    EXPECT_EQ(names[0].size(), prefix.size() + kTagLength);
  }
  // Two long names that differ only past the cut stay apart.
  std::string a(300, 'x');
  std::string b = a;
  b.back() = 'y';
  EXPECT_NE(lock_name(a), lock_name(b));
}

// A later run, perhaps of a later version, must find the same lock and
// hidden files: a long name keeps its start, then "~" and the FNV-1a hash
// of the whole name, low digit first, worked out here by hand.
TEST(UpdateNamesTest, ALongNameIsCutBeforeACharacterAndKeepsItsHash) {
  const std::string plain(300, 'x');
  EXPECT_EQ(lock_name(plain), "." + std::string(240, 'x') + "~5f831079.lock");
  EXPECT_EQ(record_name("d/" + plain),
            "d/." + std::string(238, 'x') + "~5f831079.commit");
  // The cut would fall after the first byte of the euro sign's three, or
  // the second: the whole sign goes.
  const std::string euro =
      std::string(239, 'a') + "\xE2\x82\xAC" + std::string(60, 'b');
  EXPECT_EQ(lock_name(euro), "." + std::string(239, 'a') + "~ad4c600c.lock");
  EXPECT_EQ(record_name(euro),
            "." + std::string(238, 'a') + "~ad4c600c.commit");
}

}  // namespace
}  // namespace korvant
