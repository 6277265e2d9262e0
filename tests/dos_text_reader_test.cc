#include "bulletin/dos_text_reader.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"
#include "support/fakes.h"
#include "support/memory_streams.h"

namespace korvant {
namespace {

using test::CaseName;

using test::FailingSource;
using test::MemorySource;
using test::visible;

// A line piece as the reader gave it, with the position after it.
struct Piece {
  std::string bytes;
  std::uint64_t position;
  bool operator==(const Piece& other) const {
    return bytes == other.bytes && position == other.position;
  }
};

void PrintTo(const Piece& piece, std::ostream* out) {
  *out << '"' << visible(piece.bytes) << "\"@" << piece.position;
}

std::vector<Piece> read_all(const std::string& input, std::size_t chunk,
                            ReadOutcome* last = nullptr,
                            LineScan scan = kFastestLineScan) {
  MemorySource source(input, chunk);
  DosTextReader reader(source, scan);
  LinePiece line;
  std::vector<Piece> pieces;
  ReadOutcome outcome;
  while ((outcome = reader.read_line(line)) == ReadOutcome::kLine) {
    pieces.push_back(Piece{std::string(line.text()) + (line.lf ? "\n" : ""),
                           reader.position()});
  }
  if (last != nullptr) *last = outcome;
  return pieces;
}

struct ReaderCase {
  const char* name;
  std::string input;
  std::vector<Piece> pieces;
};

class ReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTest, GivesPiecesWhateverTheChunkSize) {
  for (std::size_t chunk :
       {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
    SCOPED_TRACE(chunk);
    ReadOutcome last;
    EXPECT_EQ(read_all(GetParam().input, chunk, &last), GetParam().pieces);
    EXPECT_EQ(last, ReadOutcome::kEnd);
  }
}

const std::string k148(148, 'x');

INSTANTIATE_TEST_SUITE_P(
    DosText, ReaderTest,
    ::testing::Values(
        ReaderCase{"Empty", "", {}},
        ReaderCase{"OnlyCarriageReturns", "\r\r\r\r", {}},
        ReaderCase{"CrLfLines", "ab\r\ncd\r\n", {{"ab\n", 4}, {"cd\n", 8}}},
        ReaderCase{"CrDroppedAnywhere", "a\rb\r\r\n", {{"ab\n", 6}}},
        ReaderCase{"LastLineWithoutLf", "ab\ncd", {{"ab\n", 3}, {"cd", 5}}},
        ReaderCase{"EndOfFileByte",
                   "ab\n\x1A"
                   "cd\n",
                   {{"ab\n", 3}}},
        ReaderCase{"EndOfFileByteMidLine",
                   "ab\x1A"
                   "cd\n",
                   {{"ab", 2}}},
        ReaderCase{"EndOfFileByteFirst",
                   "\x1A"
                   "ab\n",
                   {}},
        ReaderCase{"NulIsData",
                   std::string("a\0b\n", 4),
                   {{std::string("a\0b\n", 4), 4}}},
        ReaderCase{
            "LongLineInPieces",
            std::string(200, 'y') + "\n",
            {{std::string(148, 'y'), 148}, {std::string(52, 'y') + "\n", 201}}},
        ReaderCase{
            "ExactlyFullPiece", k148 + "\r\n", {{k148, 148}, {"\n", 150}}},
        ReaderCase{"LfFitsInPiece",
                   std::string(147, 'z') + "\n",
                   {{std::string(147, 'z') + "\n", 148}}}),
    CaseName());

// The reading rules one byte at a time, as the reader must apply them.
std::vector<Piece> reference_pieces(const std::string& input) {
  std::vector<Piece> pieces;
  std::string piece;
  std::uint64_t position = 0;
  for (char byte : input) {
    if (byte == '\x1A') break;
    if (piece.size() == LinePiece::kCapacity) {
      pieces.push_back(Piece{piece, position});
      piece.clear();
    }
    ++position;
    if (byte == '\r') continue;
    piece += byte;
    if (byte == '\n') {
      pieces.push_back(Piece{piece, position});
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(Piece{piece, position});
  return pieces;
}

// Every line scan this build has; the ARM builds have only the portable one.
const std::vector<LineScan> kLineScans =
    kHaveSse2LineScan
        ? std::vector<LineScan>{LineScan::kPortable, LineScan::kSse2}
        : std::vector<LineScan>{LineScan::kPortable};

TEST(DosTextReaderTest, AgreesWithByteByByteRulesOnRandomInput) {
  std::mt19937 random(1222);
  // Bytes from 0x9B up (a rule's 0xC4) and a tab among them.
  const std::string alphabet =
      "aaaaaaaaaaaaaaaaaaaaE/\r\r\r\n\n\n\xC4\xC4\xC4\x9B\x9A\xFF\t";
  for (int round = 0; round < 1000; ++round) {
    std::string input;
    std::size_t length = random() % 5000;
    std::size_t line_length = 1 + random() % 200;
    bool crlf = random() % 2 == 0;
    bool rule = random() % 4 == 0;
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly lines of one length ending in CR LF or LF, with stray bytes
      // sprinkled in.
      std::size_t at = i % line_length;
      char byte = crlf && at + 2 == line_length ? '\r'
                  : at + 1 == line_length       ? '\n'
                  : rule                        ? '\xC4'
                                                : 'x';
      if (random() % 50 == 0) byte = alphabet[random() % alphabet.size()];
      if (random() % 20000 == 0) byte = '\x1A';
      input += byte;
    }
    std::vector<Piece> expected = reference_pieces(input);
    for (LineScan scan : kLineScans) {
      for (std::size_t chunk : {std::size_t{150}, std::size_t{65536}}) {
        ASSERT_EQ(read_all(input, chunk, nullptr, scan), expected)
            << "round " << round << ", chunk " << chunk << ", scan "
            << (scan == LineScan::kSse2 ? "SSE2" : "portable");
      }
    }
  }
}

// A terminal gives the end of input once (Ctrl-D) and then more input:
// the reader must stop at the first end, never ask for more.
class TerminalSource : public ByteSource {
 public:
  ReadResult read(char* buffer, std::size_t capacity) override {
    ++reads;
    std::string typed = reads == 1 ? "E##/\nab\n" : reads == 2 ? "" : "cd\n";
    std::size_t n = typed.copy(buffer, capacity);
    return ReadResult{n, false};
  }
  int reads = 0;
};

TEST(DosTextReaderTest, StopsAtTheFirstEndOfInput) {
  TerminalSource source;
  DosTextReader reader(source);
  LinePiece line;
  ASSERT_EQ(reader.read_line(line), ReadOutcome::kLine);
  ASSERT_EQ(reader.read_line(line), ReadOutcome::kLine);
  EXPECT_EQ(line.text(), "ab");
  EXPECT_EQ(reader.read_line(line), ReadOutcome::kEnd);
  EXPECT_EQ(reader.read_line(line), ReadOutcome::kEnd);
  EXPECT_EQ(source.reads, 2);
}

// The bytes read before the failure are part of the echolist: a line cut
// off by it comes as a last line without LF, then the error.
TEST(DosTextReaderTest, ReportsReadErrorAfterWhatWasRead) {
  FailingSource source("ab\ncd");
  DosTextReader reader(source);
  LinePiece line;
  ASSERT_EQ(reader.read_line(line), ReadOutcome::kLine);
  EXPECT_EQ(line.text(), "ab");
  EXPECT_TRUE(line.lf);
  ASSERT_EQ(reader.read_line(line), ReadOutcome::kLine);
  EXPECT_EQ(line.text(), "cd");
  EXPECT_FALSE(line.lf);
  EXPECT_EQ(reader.read_line(line), ReadOutcome::kError);
  EXPECT_EQ(reader.read_line(line), ReadOutcome::kError);
}

}  // namespace
}  // namespace korvant
