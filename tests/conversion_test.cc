#include "bulletin/conversion.h"

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"
#include "support/fakes.h"
#include "support/memory_bulletins.h"
#include "support/memory_streams.h"
#include "support/samples.h"
#include "update/update_policy.h"

namespace korvant {
namespace {

using namespace korvant::test;

// A whole ASCII bulletin around `body`, as it stands on disk.
std::string ascii_bulletin(const std::string& body) {
  return golden_ascii_header() + crlf(body + "\n" + bars(79) + "\n");
}

// A whole ANSI bulletin around `body`, as it stands on disk.
std::string ansi_bulletin(const std::string& body) {
  return golden_ansi_header() +
         crlf(body + "\n" + kClosingColour + bars(79) + kReset + "\n");
}

// Everything one in-memory conversion produced.
struct Converted {
  ConversionOutcome outcome;
  std::string ascii;
  std::string ansi;
  std::string console;
  std::uint64_t position;
  std::uint64_t entry_lines;
  bool last_line_ended;
};

Converted convert(ByteSource& source, std::optional<std::uint64_t> size,
                  ByteSink* ascii_sink = nullptr, ByteSink* ansi_sink = nullptr,
                  bool ansi_open = true, LineScan scan = kFastestLineScan) {
  MemorySink console_sink;
  Console console(console_sink, false);
  MemoryBulletins bulletins(true, ansi_open, ascii_sink, ansi_sink);
  DosTextReader reader(source, scan);
  Converted result;
  Conversion conversion =
      convert_echolist(console, reader, bulletins.pair(), size);
  result.outcome = conversion.outcome;
  result.entry_lines = conversion.entry_lines;
  result.last_line_ended = conversion.last_line_ended;
  (void)bulletins.close();
  console.finish();
  result.ascii = bulletins.ascii.bytes;
  result.ansi = bulletins.ansi.bytes;
  result.console = console_sink.bytes;
  result.position = reader.position();
  return result;
}

Converted convert(const std::string& input) {
  MemorySource source(input);
  return convert(source, input.size());
}

struct BodyCase {
  const char* name;
  std::string echolist;
  std::string ascii_body;
  std::string ansi_body;
};

class ConversionTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ConversionTest, WritesBodyBetweenHeaderAndClosingRule) {
  Converted result = convert(GetParam().echolist);
  EXPECT_EQ(result.outcome, ConversionOutcome::kDone);
  EXPECT_EQ(visible(result.ascii),
            visible(ascii_bulletin(GetParam().ascii_body)));
  EXPECT_EQ(visible(result.ansi), visible(ansi_bulletin(GetParam().ansi_body)));
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ConversionTest,
    ::testing::Values(
        BodyCase{"Empty", "", "", ""},
        BodyCase{"NoELine", "GT NETWORK\nFA/0001 file area\n", "", ""},
        BodyCase{"FirstLineEndsPreamble", "E##/###\nsecond\n", "second\n",
                 kTextColour + "second\n"},
        BodyCase{"PreambleEndsAtFirstELine",
                 "title\n\nFA/0001 skipped\nE##/### header\nnext\n", "next\n",
                 kTextColour + "next\n"},
        BodyCase{"RuleAndText", "E##/\n" + bars(40) + "\n" + bars(39) + "\n",
                 bars(40) + "\n" + bars(39) + "\n",
                 kRuleColour + bars(40) + "\n" + kTextColour + bars(39) + "\n"},
        BodyCase{"EntryLine", "E##/\n" + kEntry + "\n",
                 "E01/001* GT NETWORK ANNOUNCEMENTS     Ada Kowalski      "
                 "001/001 NEW       GTN\n",
                 kEchoIdColour + "E01/001" + kBlink + "*" + kReset +
                     kConferenceColour + " GT NETWORK ANNOUNCEMENTS    " +
                     kSponsorColour + " Ada Kowalski     " + kNetNodeColour +
                     " 001/001" + kStatusColour + " NEW      " +
                     kCategoryColour + " GTN\n"},
        BodyCase{"LongLineInPieces", "E##/\n" + std::string(200, 'a') + "\n",
                 std::string(200, 'a') + "\n",
                 kTextColour + std::string(148, 'a') + kTextColour +
                     std::string(52, 'a') + "\n"},
        BodyCase{"EndOfFileByte",
                 "E##/\nkept\n\x1A"
                 "lost\n",
                 "kept\n", kTextColour + "kept\n"},
        BodyCase{"CrLfInput", "E##/\r\nline\r\n\r\n", "line\n\n",
                 kTextColour + "line\n" + kTextColour + "\n"},
        BodyCase{"LastLineWithoutLf", "E##/\nend", "end", kTextColour + "end"},
        // Pieces too short to hold the bytes that make an entry, each
        // followed by a '/' where position 3 would be; a long tail keeps
        // them whole in the reader's chunk.
        BodyCase{"ShortPiecesStartingWithE",
                 "E##/\nE\nx/\nE1\n/\nE12\n" + std::string(200, '.'),
                 "E\nx/\nE1\n/\nE12\n" + std::string(148, '.') +
                     std::string(52, '.'),
                 kTextColour + "E\n" + kTextColour + "x/\n" + kTextColour +
                     "E1\n" + kTextColour + "/\n" + kTextColour + "E12\n" +
                     kTextColour + std::string(148, '.') + kTextColour +
                     std::string(52, '.')},
        BodyCase{"NulInTextLine", "E##/\n" + std::string("a\0b\n", 4),
                 std::string("a\0b\n", 4),
                 kTextColour + std::string("a\0b\n", 4)}),
    CaseName());

TEST(ConversionProgressTest, ShowsPercentageAfterEachBodyLine) {
  // Positions 8 and 11 of 11 bytes: 72.7% and 100%.
  Converted result = convert("E##/\nab\ncd\n");
  EXPECT_EQ(visible(result.console),
            visible(kStandby + "\rPercent Complete: 73%" +
                    "\rPercent Complete: 100%"));
}

TEST(ConversionProgressTest, NoPercentageWithoutBodyOrSize) {
  EXPECT_EQ(convert("no entries\n").console, kStandby);
  MemorySource source("E##/\nab\ncd\n");
  EXPECT_EQ(convert(source, std::nullopt).console, kStandby);
}

// A read error ends the body as the end of the list would, and the bytes
// read before it are the echolist's too: a line that the failure cut off
// is converted as a last line without LF.
TEST(ConversionFailureTest, ReadErrorEndsTheBodyWithWhatWasRead) {
  struct ReadErrorCase {
    const char* read;
    std::string ascii_body;
    std::string ansi_body;
  };
  const ReadErrorCase cases[] = {
      {"E##/\nab\n", "ab\n", kTextColour + "ab\n"},
      {"E##/\nab\ncd", "ab\ncd", kTextColour + "ab\n" + kTextColour + "cd"},
  };
  for (const ReadErrorCase& c : cases) {
    SCOPED_TRACE(visible(c.read));
    FailingSource source(c.read);
    Converted result = convert(source, 100);
    EXPECT_EQ(result.outcome, ConversionOutcome::kReadFailed);
    EXPECT_EQ(visible(result.ascii), visible(ascii_bulletin(c.ascii_body)));
    EXPECT_EQ(visible(result.ansi), visible(ansi_bulletin(c.ansi_body)));
  }
}

// An echolist whose bulletins take many write batches.
// A body of forty batches, whatever the batch size.
std::string long_echolist() {
  std::string echolist = "E##/\n";
  const std::string line = "a text line of the body\n";
  while (echolist.size() < 40 * kWriteBatch) echolist += line;
  return echolist;
}

TEST(ConversionFailureTest, FailedBulletinDoesNotStopTheOther) {
  const std::string echolist = long_echolist();
  MemorySource whole_source(echolist);
  Converted whole = convert(whole_source, echolist.size());

  for (bool ascii_fails : {true, false}) {
    SCOPED_TRACE(ascii_fails ? "ASCII fails" : "ANSI fails");
    MemorySource source(echolist);
    FullSink full(1000);
    Converted result =
        convert(source, echolist.size(), ascii_fails ? &full : nullptr,
                ascii_fails ? nullptr : &full);
    EXPECT_EQ(result.outcome, ConversionOutcome::kWriteFailed);
    EXPECT_EQ(result.position, echolist.size());
    EXPECT_EQ(result.console, whole.console);
    const std::string& healthy = ascii_fails ? result.ansi : result.ascii;
    const std::string& expected = ascii_fails ? whole.ansi : whole.ascii;
    EXPECT_TRUE(healthy == expected) << "the healthy bulletin differs";
    const std::string& lost = ascii_fails ? whole.ascii : whole.ansi;
    EXPECT_EQ(full.bytes.size(), 1000u) << "the sink took nothing";
    EXPECT_EQ(full.bytes, lost.substr(0, full.bytes.size()));
  }
}

TEST(ConversionCountTest, CountsTheEntryLinesOfTheBody) {
  Converted result =
      convert("E##/ preamble\n" + kEntry + "\ntext\nFA/0001 x\nE01/002\n");
  EXPECT_EQ(result.entry_lines, 3u);
}

// With no bulletin left to write, the run stops soon instead of reading
// the rest of the list: the only one open failed, or both did.
TEST(ConversionFailureTest, StopsSoonWhenNoBulletinIsLeft) {
  const std::string echolist = long_echolist();
  for (bool ansi_open : {false, true}) {
    SCOPED_TRACE(ansi_open ? "both failed" : "the only one failed");
    MemorySource source(echolist);
    FullSink ascii_full(1000);
    FullSink ansi_full(1000);
    Converted result = convert(source, echolist.size(), &ascii_full,
                               ansi_open ? &ansi_full : nullptr, ansi_open);
    EXPECT_EQ(result.outcome, ConversionOutcome::kWriteFailed);
    // A few batches at most: the one that failed, and those under way.
    EXPECT_LT(result.position, 4 * kWriteBatch);
  }
}

// Lines that lie whole in the reader's chunk and end within their first 80
// bytes are put together in place, many at a time; every other line, and
// every line of a source that hands out fewer bytes than a line window,
// one at a time. Both must give the same bytes. Each shape sits at the
// edges of that fast path: a line ending at byte 79, 80 or 81, a CR, tab
// or 0x1A inside the window, a byte that carries in an 8-byte scan just
// before the 0x1A or an ESC, an ESC, which the careful path shows as a
// sign, an entry shorter than its fixed columns.
const std::string kShapes[] = {
    kEntry,
    kEntry.substr(0, 79),
    kEntry.substr(0, 77) + "\r",
    kEntry.substr(0, 72),
    kEntry.substr(0, 73),
    kEntry + "X",
    kEntry + "XY",
    kEntry.substr(0, 40) + "\r" + kEntry.substr(41),
    kEntry.substr(0, 40) + "\t" + kEntry.substr(41),
    bars(79),
    bars(80),
    bars(40),
    bars(39) + "\r",
    "FA/0001f GAMES",
    "  Regional",
    "",
    "\r",
    "E##/",
    std::string(78, '\xFF'),
    std::string(200, 'E'),
    "E01/" + std::string(150, '\x9B'),
    "Text \x1B[2J",
    std::string(72, 'a') + "\xC4\x1B" + "x",
    kEntry.substr(0, 20) + "\x1B" + kEntry.substr(21),
};

// An echolist of random shapes, `lead` bytes of preamble putting the
// chunk's edge at a different place in a line each time, the last line
// ending with `last`.
std::string shapes_list(std::uint32_t seed, std::size_t lead,
                        const std::string& last) {
  std::mt19937 random(seed);
  std::string list = std::string(lead, 'p') + "\r\nE##/\r\n";
  while (list.size() < 3 * 65536) {
    list += kShapes[random() % std::size(kShapes)];
    list += random() % 4 == 0 ? "\n" : "\r\n";
  }
  return list + last;
}

TEST(ConversionFastPathTest, GivesTheBytesOfLineByLine) {
  const std::string endings[] = {"", "\x1A" + kEntry + "\r\n", "\xFF\x1A\r\n",
                                 kEntry, std::string(200, 'E') + "\r\n"};
  std::vector<LineScan> scans = {LineScan::kPortable};
  if (kHaveSse2LineScan) scans.push_back(LineScan::kSse2);
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    std::string list =
        shapes_list(seed, seed * 7, endings[seed % std::size(endings)]);
    MemorySource drip(list, 100);
    Converted one_by_one =
        convert(drip, list.size(), nullptr, nullptr, true, LineScan::kPortable);
    for (LineScan scan : scans) {
      SCOPED_TRACE("seed " + std::to_string(seed) +
                   (scan == LineScan::kSse2 ? ", SSE2" : ", portable"));
      MemorySource whole(list);
      Converted fast =
          convert(whole, list.size(), nullptr, nullptr, true, scan);
      EXPECT_TRUE(fast.ascii == one_by_one.ascii);
      EXPECT_TRUE(fast.ansi == one_by_one.ansi);
      EXPECT_TRUE(fast.console == one_by_one.console);
      EXPECT_EQ(fast.entry_lines, one_by_one.entry_lines);
      EXPECT_EQ(fast.position, one_by_one.position);
      EXPECT_EQ(fast.last_line_ended, one_by_one.last_line_ended);
    }
  }
}

// The ASCII bulletin holds just the list's entry lines, by the count that
// the update's half rule takes of an old bulletin: a bulletin found
// unchanged passes the rule without being counted.
TEST(ConversionFastPathTest, ItsAsciiBulletinHoldsItsEntryLines) {
  const std::string endings[] = {"", "\x1A" + kEntry + "\r\n", "\xFF\x1A\r\n",
                                 kEntry, std::string(200, 'E') + "\r\n"};
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string list =
        shapes_list(seed, seed * 7, endings[seed % std::size(endings)]);
    Converted converted = convert(list);
    ASSERT_GT(converted.entry_lines, 0u);
    MemorySource bulletin(converted.ascii);
    EXPECT_EQ(count_entry_lines(bulletin),
              std::optional<std::uint64_t>(converted.entry_lines));
  }
}

}  // namespace
}  // namespace korvant
