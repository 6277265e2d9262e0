// Each file that an update may write, as the table of outputs lists them,
// has its bytes checked here against what was worked out by hand: a row
// that this test does not know fails it, so a new kind of file cannot
// arrive untested. The bulletins hold their bytes as they are.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/memory_streams.h"
#include "update/update_outputs.h"

namespace korvant {
namespace {

using namespace korvant::test;

// A line of each bulletin: a box-drawing bar, then a letter in bright
// yellow in the ANSI one.
const std::string kAsciiLine =
    "A\xC4"
    "B\r\n";
const std::string kAnsiLine = "A\xC4\x1B[1;33mB\r\n";

// What each file makes of its bulletin's line: the whole file, or for a
// page what its <pre> holds after the start of the file. A page's class
// counts the SGR colours, bright ones from 8: bright yellow is c11.
struct Expected {
  std::string start;  // how the file begins
  std::string holds;  // the bytes, or the <pre>'s
};

const std::map<std::string, Expected> kExpected = {
    {"ASCII-BULLETIN", {"", kAsciiLine}},
    {"ANSI-BULLETIN", {"", kAnsiLine}},
    {"--utf8",
     {"",
      "A\xE2\x94\x80"
      "B\r\n"}},
    {"--utf8-ansi", {"", "A\xE2\x94\x80\x1B[1;33mB\r\n"}},
    {"--html",
     {"<!DOCTYPE html>\n",
      "<span class=\"kv7\">A\xE2\x94\x80</span><span "
      "class=\"kv11\">B\n</span>"}},
    {"--html-fragment",
     {"<!--GT Network echomail conferences-->\n<style>",
      "<span class=\"kv7\">A\xE2\x94\x80</span><span "
      "class=\"kv11\">B\n</span>"}},
};

std::string made_by(const Output& output) {
  MemorySink file;
  std::unique_ptr<ByteSink> filter;
  ByteSink* sink = &file;
  if (output.make_sink != nullptr) {
    filter = output.make_sink(file);
    sink = filter.get();
  }
  const std::string& line =
      output.source == Source::kAscii ? kAsciiLine : kAnsiLine;
  EXPECT_TRUE(sink->write(line.data(), line.size()));
  EXPECT_TRUE(sink->close());
  return file.bytes;
}

// The <pre>'s bytes, without the LF after <pre> that the parser drops.
std::string pre_of(const std::string& page) {
  std::size_t start = page.find("<pre>\n");
  std::size_t end = page.rfind("</pre>");
  if (start == std::string::npos || end == std::string::npos) return "?";
  return page.substr(start + 6, end - start - 6);
}

TEST(UpdateOutputsTest, EachFileHoldsItsBulletinAsWorkedOutByHand) {
  for (const Output& output : outputs()) {
    const char* name = output.option != nullptr ? output.option : output.usage;
    SCOPED_TRACE(name);
    auto expected = kExpected.find(name);
    ASSERT_NE(expected, kExpected.end()) << "a new file has no byte test";
    std::string bytes = made_by(output);
    const Expected& want = expected->second;
    EXPECT_EQ(visible(bytes.substr(0, want.start.size())), visible(want.start));
    std::string holds = want.start.empty() ? bytes : pre_of(bytes);
    EXPECT_EQ(visible(holds), visible(want.holds));
  }
  EXPECT_EQ(kExpected.size(), outputs().size())
      << "a file this test knows is gone from the table";
}

}  // namespace
}  // namespace korvant
