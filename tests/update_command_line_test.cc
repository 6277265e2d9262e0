// The pieces of korvant-update that a run of the program cannot show in
// reasonable time: the --wait values, and how long a wait lasts.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "update/update_command_line.h"
#include "update/update_lock.h"

namespace korvant {
namespace {

using std::chrono::seconds;

TEST(ParseWaitTest, TakesWholeSecondsAndSaturatesHugeOnes) {
  struct Case {
    const char* text;
    bool sound;
    seconds wait;
  };
  const Case cases[] = {
      {"0", true, seconds(0)},
      {"600", true, seconds(600)},
      {"9300000000", true, seconds(9300000000)},
      {"99999999999999999999", true, seconds::max()},
      {"", false, seconds(7)},
      {"5x", false, seconds(7)},
      {"-1", false, seconds(7)},
      {"+5", false, seconds(7)},
      {"1.5", false, seconds(7)},
      {"-99999999999999999999", false, seconds(7)},
  };
  for (const Case& c : cases) {
    seconds wait(7);
    EXPECT_EQ(parse_wait(c.text, wait), c.sound) << c.text;
    EXPECT_EQ(wait.count(), c.wait.count()) << c.text;
  }
}

TEST(DeadlineTest, AWaitTooLongToCountLastsForever) {
  using Clock = std::chrono::steady_clock;
  for (seconds wait :
       {seconds(9300000000), seconds(99999999999), seconds::max()}) {
    EXPECT_EQ(deadline_after(wait), Clock::time_point::max()) << wait.count();
  }
  Clock::time_point before = Clock::now();
  Clock::time_point deadline = deadline_after(seconds(600));
  EXPECT_GE(deadline - before, seconds(600));
  EXPECT_LE(deadline - before, seconds(601));
}

}  // namespace
}  // namespace korvant
