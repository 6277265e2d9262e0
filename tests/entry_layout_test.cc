#include "bulletin/entry_layout.h"

#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"
#include "support/memory_bulletins.h"
#include "support/memory_streams.h"

namespace korvant {
namespace {

using namespace korvant::test;

// The columns of one entry as they should come out of the layout.
struct Columns {
  std::string echo_id;  // positions 0-6
  std::string code;     // position 7
  std::string name;     // positions 8-36
  std::string sponsor;  // positions 37-54, the blanked gap first
  std::string node;     // positions 55-62
  std::string status;   // positions 63-72
  std::string cat;      // positions 73 up to 79
};

std::string ascii_of(const Columns& c) {
  return c.echo_id + c.code + c.name + c.sponsor + c.node + c.status + c.cat +
         "\n";
}

std::string ansi_of(const Columns& c) {
  return kEchoIdColour + c.echo_id + kBlink + c.code + kReset +
         kConferenceColour + c.name + kSponsorColour + c.sponsor +
         kNetNodeColour + c.node + kStatusColour + c.status + kCategoryColour +
         c.cat + "\n";
}

// `line` as the reader hands it over: a piece of its bytes before the LF,
// with LinePiece::kReadable bytes readable at its start.
struct HeldPiece {
  explicit HeldPiece(const std::string& line)
      : bytes(line + std::string(LinePiece::kReadable, '\0')) {
    bool lf = !line.empty() && line.back() == '\n';
    piece = LinePiece{bytes.data(), line.size() - (lf ? 1 : 0), lf};
  }
  std::string bytes;
  LinePiece piece;
};

// 80 bytes of an entry, with a stray letter in the sponsor's gap.
const std::string kName = "GT NETWORK ANNOUNCEMENTS     ";
const std::string kFull = "E01/001*" + kName + "X" + "Ada Kowalski     " +
                          " 001/001" + " NEW      " + " GTN  9";
const Columns kFullColumns{
    "E01/001",  "*",          kName,    " Ada Kowalski     ",
    " 001/001", " NEW      ", " GTN  9"};

Columns with_cat(Columns columns, std::string cat) {
  columns.cat = std::move(cat);
  return columns;
}

struct LayoutCase {
  const char* name;
  std::string line;
  Columns expected;
};

class EntryLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Each bulletin that is open gets the line's columns, and a closed one
// nothing: the layout of one does not lean on the other being there.
TEST_P(EntryLayoutTest, WritesTheColumnsIntoEachOpenBulletin) {
  struct Open {
    bool ascii;
    bool ansi;
  };
  for (Open open : {Open{true, true}, Open{true, false}, Open{false, true}}) {
    SCOPED_TRACE(std::string(open.ascii ? "ASCII " : "") +
                 (open.ansi ? "ANSI" : ""));
    MemorySink ascii_sink;
    MemorySink ansi_sink;
    MemoryBulletins bulletins(open.ascii, open.ansi, &ascii_sink, &ansi_sink);
    HeldPiece line(GetParam().line);
    write_entry_line(bulletins.pair(), line.piece);
    ASSERT_TRUE(bulletins.close());
    EXPECT_EQ(visible(ascii_sink.bytes),
              open.ascii ? visible(crlf(ascii_of(GetParam().expected))) : "");
    EXPECT_EQ(visible(ansi_sink.bytes),
              open.ansi ? visible(crlf(ansi_of(GetParam().expected))) : "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryLayoutTest,
    ::testing::Values(
        LayoutCase{"Exactly80BytesGapBlanked", kFull + "\n", kFullColumns},
        LayoutCase{"LastLineWithoutLf", kFull, kFullColumns},
        LayoutCase{"BytesFrom80Dropped", kFull + "0123456789ABCDEFGHIJ\n",
                   kFullColumns},
        LayoutCase{"PieceOf148WithoutLf", kFull + std::string(68, 'z'),
                   kFullColumns},
        LayoutCase{"LfAtPosition76", kFull.substr(0, 76) + "\n",
                   with_cat(kFullColumns, " GT")},
        LayoutCase{"LfAtPosition73", kFull.substr(0, 73) + "\n",
                   with_cat(kFullColumns, "")},
        LayoutCase{"ShortEntryPaddedWithSpaces", kFull.substr(0, 44) + "\n",
                   Columns{"E01/001", "*", kName, " Ada Ko           ",
                           "        ", "          ", ""}},
        LayoutCase{
            "BareEntry", "E01/",
            Columns{"E01/   ", " ", std::string(29, ' '), std::string(18, ' '),
                    std::string(8, ' '), std::string(10, ' '), ""}},
        LayoutCase{"FaLine", "FA/0001f" + kFull.substr(8) + "\n",
                   Columns{"FA/0001", "f", kName, " Ada Kowalski     ",
                           " 001/001", " NEW      ", " GTN  9"}},
        LayoutCase{"NulAndBoxBytesAreData",
                   "E01/001" + std::string(1, '\0') + "\xC4\xB3" +
                       kFull.substr(10) + "\n",
                   Columns{"E01/001", std::string(1, '\0'),
                           "\xC4\xB3" + kName.substr(2), " Ada Kowalski     ",
                           " 001/001", " NEW      ", " GTN  9"}}),
    CaseName());

}  // namespace
}  // namespace korvant
