#include "bulletin/bulletin_templates.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/memory_bulletins.h"
#include "support/memory_streams.h"
#include "support/samples.h"

namespace korvant {
namespace {

using namespace korvant::test;

// Byte counts of each header line before LF conversion: ASCII, ANSI.
struct LineSize {
  std::size_t ascii;
  std::size_t ansi;
};
constexpr LineSize kLineSizes[kHeaderLineCount] = {
    {80, 87},  {79, 89},  {80, 85},  {20, 25},  {75, 80},  {74, 109},
    {71, 106}, {76, 111}, {70, 75},  {66, 96},  {65, 95},  {78, 108},
    {73, 103}, {78, 108}, {77, 107}, {61, 91},  {71, 101}, {71, 101},
    {76, 106}, {61, 91},  {77, 107}, {73, 103}, {50, 60},  {75, 80},
    {67, 97},  {71, 101}, {65, 95},  {78, 83},  {78, 83},
};

// The hand-checked golden headers, which the written ones must equal, hold
// the documented lines: each of its count of bytes, ending with its LF,
// and nothing after the last; 2,036 and 2,683 bytes before the CRs.
TEST(BulletinHeaderTest, GoldenHeadersHoldTheDocumentedLines) {
  struct Golden {
    const char* name;
    std::string text;
    std::size_t LineSize::*size;
    std::size_t total;
  };
  auto without_cr = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  };
  const Golden goldens[] = {
      {"ASCII", without_cr(golden_ascii_header()), &LineSize::ascii, 2036},
      {"ANSI", without_cr(golden_ansi_header()), &LineSize::ansi, 2683},
  };
  for (const Golden& golden : goldens) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < kHeaderLineCount; ++k) {
      SCOPED_TRACE(std::string(golden.name) + " line " + std::to_string(k + 1));
      at += kLineSizes[k].*golden.size;
      ASSERT_LE(at, golden.text.size());
      EXPECT_EQ(golden.text[at - 1], '\n');
    }
    EXPECT_EQ(at, golden.text.size()) << golden.name;
    EXPECT_EQ(at, golden.total) << golden.name;
  }
}

TEST(BulletinHeaderTest, AsciiHeaderHasNoEscape) {
  for (const std::string& line : ascii_header_lines()) {
    EXPECT_EQ(line.find('\x1B'), std::string::npos) << visible(line);
  }
}

// Whole lines, as the bulletins must carry them.
struct LiteralLine {
  std::size_t number;  // 1-based
  bool ansi;
  std::string text;
};

class HeaderLineTest : public ::testing::TestWithParam<LiteralLine> {};

TEST_P(HeaderLineTest, IsExact) {
  const LiteralLine& want = GetParam();
  const HeaderLines& lines =
      want.ansi ? ansi_header_lines() : ascii_header_lines();
  EXPECT_EQ(visible(lines[want.number - 1]), visible(want.text));
}

INSTANTIATE_TEST_SUITE_P(
    Literals, HeaderLineTest,
    ::testing::Values(
        LiteralLine{1, false, "\n \xDA" + bars(75) + "\xBF\n"},
        LiteralLine{2, false,
                    " \xB3         Listing of GT Network International "
                    "Echomail Conferences          \xB3\n"},
        LiteralLine{3, false, " \xC0" + bars(75) + "\xD9\n\n"},
        LiteralLine{8, false,
                    "   REV = Revived     DWN = Temp Down  BRD = New Bridge  "
                    "CAT = New Category\n\n"},
        LiteralLine{9, false,
                    "     The Echo Catagory Are Noted In The CAT Column With "
                    "These Codes:\n\n"},
        LiteralLine{15, false,
                    " EDU EDUCATION             HUM HUMMOR             SOC "
                    "SOCIAL CLUB/NIGHT LIFE\n"},
        LiteralLine{24, false,
                    "   Special Requirements Are Listed Folowing The ECHO ID "
                    "With These Codes:\n\n"},
        LiteralLine{25, false,
                    "        a = Adult     g = Sysop        c = Controlled "
                    "Circlulation\n"},
        LiteralLine{28, false,
                    " Echo #  Echo Conference Name/Subject      Sponsor      "
                    "Net/Nod  Status   CAT\n"},
        LiteralLine{29, false,
                    bars(8) + " " + bars(28) + " " + bars(17) + " " + bars(7) +
                        " " + bars(9) + " " + bars(3) + "\n"},
        LiteralLine{1, true,
                    "\n" + kBrightBlue + " \xDA" + bars(75) + "\xBF\n"},
        LiteralLine{2, true,
                    " \xB3\x1B[31m         Listing of GT Network International "
                    "Echomail Conferences          \x1B[34m\xB3\n"},
        LiteralLine{7, true,
                    "\x1B[36m   RET = \x1B[37mRetired     \x1B[36mPND = "
                    "\x1B[37mPending    \x1B[36mNE# = New number  \x1B[36mNAM "
                    "= \x1B[37mNew Name\n"},
        LiteralLine{15, true,
                    " \x1B[36mEDU \x1B[37mEDUCATION             \x1B[36mHUM "
                    "\x1B[37mHUMMOR             \x1B[36mSOC \x1B[37mSOCIAL "
                    "CLUB/NIGHT LIFE\n"},
        LiteralLine{23, true,
                    "                           \x1B[36mRAD "
                    "\x1B[37mRADIO/ELECTRONICS\n\n"},
        LiteralLine{29, true,
                    "\x1B[34m" + bars(8) + " " + bars(28) + " " + bars(17) +
                        " " + bars(7) + " " + bars(9) + " " + bars(3) + "\n"}));

TEST(BulletinHeaderTest, LegendCarriesEveryCode) {
  std::string legend;
  for (const std::string& line : ascii_header_lines()) legend += line;
  const char* const kCodes[] = {
      // Status codes.
      "RE# = ", "DRP = ", "NEW = ", "SPR = ", "RET = ", "PND = ", "NE# = ",
      "NAM = ", "REV = ", "DWN = ", "BRD = ", "CAT = ",
      // Categories.
      " ANS ", " GTS ", " PGM ", " BUS ", " GTU ", " PHI ", " CHT ", " HOB ",
      " POL ", " CIN ", " HOM ", " SCI ", " CRS ", " HTH ", " SFF ", " EDU ",
      " HUM ", " SOC ", " FAM ", " HWS ", " SPT ", " FAO ", " KES ", " SUP ",
      " GAM ", " LFE ", " SWS ", " GEN ", " LIF ", " TRN ", " GTB ", " MIL ",
      " TRV ", " GTN ", " NEW ", " USE ", " GTR ", " ORE ", " XAN ", " RAD ",
      // Special requirements.
      " a = ", " g = ", " c = ", " R = ", " f = ", " * = ", " p = ", " e = ",
      " s = "};
  for (const char* code : kCodes) {
    EXPECT_NE(legend.find(code), std::string::npos) << code;
  }
}

// Writes through a pair with the given bulletins open.
struct WrittenPair {
  MemorySink ascii;
  MemorySink ansi;
  template <typename Write>
  void write(bool ascii_open, bool ansi_open, Write write_into) {
    MemoryBulletins bulletins(ascii_open, ansi_open, &ascii, &ansi);
    write_into(bulletins.pair());
    EXPECT_TRUE(bulletins.close());
  }
};

TEST(BulletinHeaderTest, WritesEachOpenBulletinWithCrLf) {
  WrittenPair both;
  both.write(true, true, write_bulletin_header);
  EXPECT_EQ(visible(both.ascii.bytes), visible(golden_ascii_header()));
  EXPECT_EQ(visible(both.ansi.bytes), visible(golden_ansi_header()));

  WrittenPair ascii_only;
  ascii_only.write(true, false, write_bulletin_header);
  EXPECT_EQ(ascii_only.ascii.bytes, both.ascii.bytes);
  EXPECT_EQ(ascii_only.ansi.bytes, "");
}

TEST(ClosingRuleTest, EndsEachOpenBulletin) {
  WrittenPair both;
  both.write(true, true, write_closing_rule);
  EXPECT_EQ(both.ascii.bytes, crlf("\n" + bars(79) + "\n"));
  EXPECT_EQ(both.ansi.bytes,
            crlf("\n" + kClosingColour + bars(79) + kReset + "\n"));
}

}  // namespace
}  // namespace korvant
