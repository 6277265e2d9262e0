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
