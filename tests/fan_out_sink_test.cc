// One bulletin's bytes to several files: a file that refuses them stops
// none of the others, and the refusal is told.

#include "bulletin/fan_out_sink.h"

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/memory_streams.h"

namespace korvant {
namespace {

using namespace korvant::test;

TEST(FanOutSinkTest, EveryFileGetsTheBytesWhateverAnotherDoes) {
  MemorySink first;
  FullSink full(3, true);
  MemorySink last;
  FanOutSink all({&first, &full, &last});
  EXPECT_TRUE(all.write("ab", 2));
  EXPECT_FALSE(all.write("cd", 2)) << "the full one refused";
  EXPECT_FALSE(all.close()) << "the full one's close failed";
  EXPECT_EQ(first.bytes, "abcd");
  EXPECT_EQ(last.bytes, "abcd");
  EXPECT_EQ(full.bytes, "abc");
  EXPECT_TRUE(first.closed);
  EXPECT_TRUE(last.closed);
}

}  // namespace
}  // namespace korvant
