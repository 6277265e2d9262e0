#include "io/files.h"

#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>

#include <cerrno>
#endif

#include "support/scratch_dir.h"

namespace korvant {
namespace {

using namespace korvant::test;

#ifndef _WIN32
// A pipe whose writer stays open: a read must give what has arrived, not
// wait for a whole buffer (the alarm ends the test if it waits).
TEST(InputFileTest, ReadFromPipeGivesWhatHasArrived) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "E##/\nab\n", 8), 8);
  InputFile input;
  ASSERT_TRUE(input.open("/dev/fd/" + std::to_string(ends[0])));
  EXPECT_FALSE(input.size().has_value());
  char buffer[65536];
  alarm(10);
  ReadResult result = input.read(buffer, sizeof buffer);
  alarm(0);
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(std::string(buffer, result.bytes), "E##/\nab\n");
  close(ends[0]);
  close(ends[1]);
}

// Opening takes no lock: a second name of an open bulletin still opens, so
// that its identity, not a lock, tells the run that it is the first one.
// The lock, taken after, keeps a second writer out.
TEST(OutputFileTest, OpensWithoutALockAndLocksWhenAsked) {
  ScratchDir dir;
  OutputFile first;
  OutputFile second;
  ASSERT_TRUE(first.open(dir.file("24.ASC")));
  ASSERT_TRUE(second.open(dir.file("24.ASC")));
  EXPECT_TRUE(same_file(*first.identity(), *second.identity()));
  EXPECT_TRUE(first.lock());
  EXPECT_FALSE(second.lock());
  EXPECT_EQ(second.error(), EWOULDBLOCK);
  EXPECT_TRUE(second.close());
  EXPECT_TRUE(first.close());
}
#endif

}  // namespace
}  // namespace korvant
