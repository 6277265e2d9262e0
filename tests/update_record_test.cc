// The record's lines read back: whole ones only, however a crash cut the
// record or a power cut tore its last write.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "update/update_record.h"

namespace korvant {
namespace {

using namespace korvant::test;

const std::vector<RecordLine> kLines = {
    {RecordStep::kNew, "/b/24.ASC", "/b/.24.ASC.rec-abcdef"},
    {RecordStep::kAdded, "/w/24.html", "/w/.24.html.rec-ghijkl"},
    {RecordStep::kSaved, "/b/24.ASC", "/b/.24.ASC.old-mnopqr"},
    {RecordStep::kCommit, "", ""},
};

bool same(const RecordLine& a, const RecordLine& b) {
  return a.step == b.step && a.target == b.target && a.file == b.file;
}

// The record's bytes, the line at a time as it writes them, are those
// the tests spell by hand, and read back as they were.
TEST(UpdateRecordTest, ReadsBackEveryWholeLine) {
  std::string bytes;
  for (const RecordLine& line : kLines) bytes += record_bytes(line);
  EXPECT_EQ(bytes,
            record_lines({{"new", "/b/24.ASC", "/b/.24.ASC.rec-abcdef"},
                          {"added", "/w/24.html", "/w/.24.html.rec-ghijkl"},
                          {"saved", "/b/24.ASC", "/b/.24.ASC.old-mnopqr"},
                          {"commit"}}));
  RecordText text = parse_record(bytes);
  ASSERT_EQ(text.lines.size(), kLines.size());
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    EXPECT_TRUE(same(text.lines[i], kLines[i])) << i;
  }
  EXPECT_EQ(text.decision(), RecordStep::kCommit);
}

// Cut at every byte, as a crash leaves it, or torn there, the rest of the
// write turned to zeros as a power cut leaves it: the lines read are the
// whole ones before the cut, never a part of the next.
TEST(UpdateRecordTest, ReadsNoLineThatACutOrATearLeftPartial) {
  std::string bytes;
  std::vector<std::size_t> ends;
  for (const RecordLine& line : kLines) {
    bytes += record_bytes(line);
    ends.push_back(bytes.size());
  }
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    std::size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= cut) ++whole;
    for (bool torn : {false, true}) {
      SCOPED_TRACE((torn ? "torn at " : "cut at ") + std::to_string(cut));
      std::string left = bytes.substr(0, cut);
      if (torn) left.append(bytes.size() - cut, '\0');
      RecordText text = parse_record(left);
      ASSERT_EQ(text.lines.size(), whole);
      for (std::size_t i = 0; i < whole; ++i) {
        EXPECT_TRUE(same(text.lines[i], kLines[i])) << i;
      }
    }
  }
}

// A line with an empty field, or an unknown word, ends what is read: no
// run writes one.
TEST(UpdateRecordTest, ReadsNothingPastALineNoRunWrites) {
  const std::string cases[] = {
      record_lines({{"new", "/b/24.ASC", ""}, {"commit"}}),
      record_lines({{"new", "", "/b/.24.ASC.rec-abcdef"}, {"commit"}}),
      record_lines({{"done"}, {"commit"}}),
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(parse_record(bytes).lines.size(), 0u) << visible(bytes);
  }
}

}  // namespace
}  // namespace korvant
