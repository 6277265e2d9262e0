// The pieces of korvant-update that a run of the program cannot show in
// reasonable time, or not at all: the command line taken apart, the --wait
// values, and how long a wait lasts.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_streams.h"
#include "update/update_command_line.h"

namespace korvant {
namespace {

using std::chrono::seconds;

// `words` as a command line, the program's name first.
ParsedLine parse(std::vector<const char*> words) {
  // `words` is a by-value copy, so the caller's list stays without the name, and the size passed
  // on counts it, as argc does.
  words.insert(words.begin(), "korvant-update");
  return parse_update_command_line(static_cast<int>(words.size()),
                                   words.data());
}

TEST(UpdateCommandLineTest, TakesOptionsAndPathsApart) {
  struct Case {
    std::vector<const char*> words;
    std::string error;  // empty when the line is sound
    // The defaults let a row for a wrong line give only its words and its error.
    std::string echolist = "";
    std::string ascii = "";
    bool force = false;
    seconds wait = seconds(0);
  };
  const std::string kNoWait = "--wait needs a whole number of seconds";
  // Rows without --wait expect 600 seconds. After "--" every word is a path, so "--force" becomes
  // the echolist there. An option that needs a value takes the next word whatever it is: "--wait L
  // A" fails on "L" as a number, and "--html L A" uses up "L" and leaves one path for two.
  // "--html=a" and "--html b" count as the same option, while --html-fragment is another.
  const Case cases[] = {
      {{"L", "A"}, "", "L", "A", false, seconds(600)},
      {{"--wait", "30", "L", "A"}, "", "L", "A", false, seconds(30)},
      {{"--wait=0", "--force", "L", "A"}, "", "L", "A", true, seconds(0)},
      {{"--", "--force", "A"}, "", "--force", "A", false, seconds(600)},
      {{"L", "--", "--wait"}, "", "L", "--wait", false, seconds(600)},
      {{"L", "A", "--wait"}, kNoWait},
      {{"--wait=", "L", "A"}, kNoWait},
      {{"--wait", "5x", "L", "A"}, kNoWait},
      {{"--wait", "L", "A"}, kNoWait},
      {{"--html", "L", "A"}, "an echolist and an ASCII bulletin must be named"},
      {{"L", "A", "--html"}, "--html needs a file"},
      {{"--forced", "L", "A"}, "unknown option --forced"},
      {{"--help", "x"}, "--help stands alone on the line"},
      {{"L", "A", "--version"}, "--version stands alone on the line"},
      {{"--html", "a", "--html", "b", "L", "A"}, "--html is given twice"},
      {{"--html=a", "--html-fragment", "b", "--html=b", "L", "A"},
       "--html is given twice"},
      {{"--wait", "1", "--wait=2", "L", "A"}, "--wait is given twice"},
      {{"--force", "L", "--force", "A"}, "--force is given twice"},
      {{"--check", "--check", "L", "A"}, "--check is given twice"},
      {{"--utf8", "a", "--utf8-ansi", "b", "L", "A"},
       "",
       "L",
       "A",
       false,
       seconds(600)},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* word : c.words) line += std::string(word) + " ";
    SCOPED_TRACE(line);
    ParsedLine parsed = parse(c.words);
    EXPECT_EQ(parsed.error, c.error);
    // For a refused line only the error is checked; what the request then holds is left open.
    if (!c.error.empty()) continue;
    EXPECT_EQ(parsed.request.echolist, c.echolist);
    // A file that was not set reads as "", so it shows up as a mismatch with the expected name.
    EXPECT_EQ(parsed.request.files[kAsciiRow].value_or(""), c.ascii);
    EXPECT_EQ(parsed.request.force, c.force);
    EXPECT_EQ(parsed.request.wait.count(), c.wait.count());
  }
}

// A wrong line ends with status 1, its reason and the usage, and starts
// no update.
TEST(UpdateCommandLineTest, AWrongLineGivesItsReasonAndTheUsage) {
  const char* argv[] = {"korvant-update", "L", "A", "--wait"};
  test::MemorySink out;
  test::MemorySink err;
  // The 4 is the length of argv, the program's name included.
  EXPECT_EQ(run_update_command_line(out, err, false, false, 4, argv),
            kInsufficientParameters);
  EXPECT_EQ(out.bytes, "");
  // Only the first line is compared, its newline included. Without a newline, npos + 1 wraps to 0
  // and the empty piece fails the test.
  EXPECT_EQ(err.bytes.substr(0, err.bytes.find('\n') + 1),
            "korvant-update: --wait needs a whole number of seconds\n");
  // The leading newline requires the usage to start a line of its own.
  EXPECT_NE(err.bytes.find(
                "\nUsage: korvant-update [--check] [--force] [--wait SECONDS]"),
            std::string::npos);
}

TEST(ParseWaitTest, TakesWholeSecondsAndSaturatesHugeOnes) {
  struct Case {
    const char* text;
    bool sound;
    seconds wait;
  };
  // 9300000000 seconds would be 9.3e18 nanoseconds, past the 9.22e18 that a signed 64-bit count
  // holds, yet must come back exact. Twenty nines do not fit as seconds either and become
  // seconds::max(). The same digits with a minus sign are refused, not clamped.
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
    // The 7 is a marker that no sound row expects: a refused text must leave `wait` as it was, and
    // a sound one must overwrite it.
    seconds wait(7);
    EXPECT_EQ(parse_wait(c.text, wait), c.sound) << c.text;
    EXPECT_EQ(wait.count(), c.wait.count()) << c.text;
  }
}

}  // namespace
}  // namespace korvant
