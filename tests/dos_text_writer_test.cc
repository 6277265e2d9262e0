#include "bulletin/dos_text_writer.h"

#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/fakes.h"
#include "support/memory_streams.h"

namespace korvant {
namespace {

using test::FullSink;
using test::MemorySink;
using test::visible;

TEST(DosTextWriterTest, WritesLfAsCrLfAndEveryOtherByteUnchanged) {
  MemorySink sink;
  DosTextWriter writer(sink);
  const std::string bytes("\x1B[1;33m\xC4\xB3\0\x1A\r", 12);
  writer.write("a\n\n");
  writer.write(bytes);
  writer.write("\n");
  writer.write("\xC4");
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(visible(sink.bytes), visible("a\r\n\r\n" + bytes + "\r\n\xC4"));
  EXPECT_TRUE(sink.closed);
}

TEST(DosTextWriterTest, WritesPrefixAndPieceWithItsLfAsCrLf) {
  MemorySink sink;
  DosTextWriter writer(sink);
  const std::string bytes = "line of the body";
  std::string expected;
  // Enough pieces to cross several batches.
  for (int i = 0; i < 10000; ++i) {
    bool lf = i % 3 != 0;
    writer.write_piece(i % 2 == 0 ? "\x1B[1;33m" : "",
                       LinePiece{bytes.data(), bytes.size(), lf});
    expected += (i % 2 == 0 ? "\x1B[1;33m" : "") + bytes + (lf ? "\r\n" : "");
  }
  ASSERT_TRUE(writer.close());
  EXPECT_TRUE(sink.bytes == expected);
}

TEST(DosTextWriterTest, KeepsOrderAcrossBatches) {
  MemorySink sink;
  DosTextWriter writer(sink);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line = std::to_string(i) + std::string(40, 'q') + "\n";
    writer.write(line);
    expected += test::crlf(line);
  }
  const std::string big(DosTextWriter::kBatchSize * 2 + 5, 'w');
  writer.write(big);
  expected += big;
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(sink.bytes, expected);
}

// Each way a sink can fail reaches the writer's close(): a batch that it
// refuses at once, a last batch refused only when close() sends it, and a
// close that fails.
TEST(DosTextWriterTest, ReportsEveryFailureOfItsSink) {
  struct FailureCase {
    const char* name;
    std::size_t room;
    bool close_fails;
    std::string text;
    bool failed_before_close;
  };
  const FailureCase cases[] = {
      {"refused batch", 100, false,
       std::string(DosTextWriter::kBatchSize + 1, 'a'), true},
      {"refused at close", 10, false, std::string(11, 'a'), false},
      {"failed close", 1000, true, "ok\n", false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FullSink sink(c.room, c.close_fails);
    DosTextWriter writer(sink);
    writer.write(c.text);
    EXPECT_EQ(writer.failed(), c.failed_before_close);
    EXPECT_FALSE(writer.close());
  }
}

}  // namespace
}  // namespace korvant
