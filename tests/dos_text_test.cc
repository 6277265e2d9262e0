#include "bulletin/dos_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"
#include "support/fakes.h"

namespace korvant {
namespace {

using testing::CaseName;

using testing::FailingSource;
using testing::FullSink;
using testing::visible;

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
                            ReadOutcome* last = nullptr) {
  MemorySource source(input, chunk);
  DosTextReader reader(source);
  LineBuffer line;
  std::vector<Piece> pieces;
  ReadOutcome outcome;
  while ((outcome = reader.read_line(line)) == ReadOutcome::kLine) {
    pieces.push_back(Piece{std::string(line.view()), reader.position()});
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

TEST(DosTextReaderTest, ReportsReadError) {
  FailingSource source("ab\ncd");
  DosTextReader reader(source);
  LineBuffer line;
  ASSERT_EQ(reader.read_line(line), ReadOutcome::kLine);
  EXPECT_EQ(line.view(), "ab\n");
  EXPECT_EQ(reader.read_line(line), ReadOutcome::kError);
  EXPECT_EQ(reader.read_line(line), ReadOutcome::kError);
}

TEST(DosTextWriterTest, WritesLfAsCrLfAndEveryOtherByteUnchanged) {
  MemorySink sink;
  DosTextWriter writer(sink);
  const std::string bytes("\x1B[1;33m\xC4\xB3\0\x1A\r", 12);
  writer.write("a\n\n");
  writer.write(bytes);
  writer.put('\n');
  writer.put('\xC4');
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(visible(sink.bytes), visible("a\r\n\r\n" + bytes + "\r\n\xC4"));
  EXPECT_TRUE(sink.closed);
}

TEST(DosTextWriterTest, KeepsOrderAcrossBatches) {
  MemorySink sink;
  DosTextWriter writer(sink);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line = std::to_string(i) + std::string(40, 'q') + "\n";
    writer.write(line);
    expected += testing::crlf(line);
  }
  const std::string big(DosTextWriter::kBatchSize * 2 + 5, 'w');
  writer.write(big);
  expected += big;
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(sink.bytes, expected);
}

TEST(DosTextWriterTest, ReportsRefusedWrite) {
  FullSink sink(100);
  DosTextWriter writer(sink);
  writer.write(std::string(DosTextWriter::kBatchSize + 1, 'a'));
  EXPECT_TRUE(writer.failed());
  EXPECT_FALSE(writer.close());
}

TEST(DosTextWriterTest, ReportsFailureOnlySeenAtClose) {
  FullSink sink(10);
  DosTextWriter writer(sink);
  writer.write(std::string(11, 'a'));
  EXPECT_FALSE(writer.failed());
  EXPECT_FALSE(writer.close());
}

TEST(DosTextWriterTest, ReportsFailedClose) {
  FullSink sink(1000, /*close_fails=*/true);
  DosTextWriter writer(sink);
  writer.write("ok\n");
  EXPECT_FALSE(writer.close());
}

}  // namespace
}  // namespace korvant
