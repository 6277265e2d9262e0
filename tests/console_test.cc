#include "console/console.h"

#include <string>

#include <gtest/gtest.h>

#include "console/terminal.h"
#include "support/bytes.h"
#include "support/case_name.h"
#include "support/memory_streams.h"

namespace korvant {
namespace {

using namespace korvant::test;

// A clock the tests move by hand.
std::chrono::steady_clock::time_point fake_now;
std::chrono::steady_clock::time_point fake_clock() { return fake_now; }

// A sink that counts its writes.
class CountingSink : public MemorySink {
 public:
  bool write(const char* data, std::size_t size) override {
    ++writes;
    return MemorySink::write(data, size);
  }
  int writes = 0;
};

// A PC palette number holds blue, green and red in its bits 0 to 2 and
// brightness in bit 3; an ANSI colour is 30 + red + 2 green + 4 blue, and
// 90 and up when bright. Every number must come out by that rule.
TEST(ColorTest, WritesTheForegroundOfEachPaletteNumberByItsBits) {
  for (int number = 0; number < 16; ++number) {
    SCOPED_TRACE(number);
    int blue = number & 1;
    int green = (number >> 1) & 1;
    int red = (number >> 2) & 1;
    int code = ((number & 8) != 0 ? 90 : 30) + red + 2 * green + 4 * blue;
    MemorySink sink;
    Console console(sink, true);
    console.set_color(static_cast<Color>(number));
    console.print("x");
    console.finish();
    EXPECT_EQ(visible(sink.bytes),
              visible("\x1B[" + std::to_string(code) + "mx" + kConsoleDefault));
  }
}

TEST(ConsoleTest, WithoutColorWritesMessageBytesOnly) {
  MemorySink sink;
  Console console(sink, false);
  console.set_color(Color::kLightRed);
  console.print(std::string("\a\a\n\n\rA\0B\x1A\n", 10));
  console.set_color(Color::kWhite);
  console.finish();
  EXPECT_EQ(visible(sink.bytes),
            visible(std::string("\a\a\n\n\rA\0B\x1A\n", 10)));
  EXPECT_TRUE(sink.closed);
}

TEST(ConsoleTest, NoResetWhenNoColorWasSet) {
  MemorySink sink;
  Console console(sink, true);
  console.print("plain");
  console.finish();
  EXPECT_EQ(sink.bytes, "plain");
}

void call_flush_if_due(Console& console) {
  for (unsigned i = 0; i < Console::kClockStride; ++i) console.flush_if_due();
}

TEST(ConsoleTest, BatchesUntilIntervalHasPassed) {
  fake_now = std::chrono::steady_clock::time_point{};
  CountingSink sink;
  Console console(sink, false, &fake_clock);
  console.print("10%");
  fake_now += std::chrono::milliseconds(49);
  call_flush_if_due(console);
  EXPECT_EQ(sink.writes, 0);
  console.print("20%");
  fake_now += std::chrono::milliseconds(1);
  call_flush_if_due(console);
  EXPECT_EQ(sink.writes, 1);
  EXPECT_EQ(sink.bytes, "10%20%");
  fake_now += std::chrono::milliseconds(100);
  call_flush_if_due(console);
  EXPECT_EQ(sink.writes, 1) << "nothing new to send";
  console.print("30%");
  console.finish();
  EXPECT_EQ(sink.bytes, "10%20%30%");
}

TEST(ConsoleTest, LargeOutputIsNotHeldBack) {
  fake_now = std::chrono::steady_clock::time_point{};
  CountingSink sink;
  Console console(sink, false, &fake_clock);
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    std::string text = "\rPercent Complete: " + std::to_string(i % 100) + "%";
    console.print(text);
    expected += text;
  }
  EXPECT_GT(sink.writes, 0);
  console.finish();
  EXPECT_EQ(sink.bytes, expected);
}

// A percentage that stays the same is kept as a count until the next
// print: however many repeats, and however they fall on the console's
// blocks of copies, the stream holds the text exactly that many times more.
TEST(ConsoleTest, RepeatsComeOutExactlyAsManyTimes) {
  const std::string texts[] = {"\rPercent Complete: 7%",
                               "\rPercent Complete: 42%"};
  for (const std::string& text : texts) {
    std::size_t per_block = 32768 / text.size();
    for (std::size_t count : {std::size_t{1}, per_block - 1, per_block,
                              per_block + 1, 2 * per_block - 1, 3 * per_block,
                              3 * per_block + 2, std::size_t{4000000}}) {
      SCOPED_TRACE(text.size());
      SCOPED_TRACE(count);
      MemorySink shown;
      Console console(shown, false);
      console.print_repeatable(text, Color::kWhite);
      console.repeat(count);
      console.print("\n");
      console.flush();
      std::string expected;
      expected.reserve((count + 1) * text.size() + 1);
      for (std::size_t i = 0; i <= count; ++i) expected += text;
      ASSERT_EQ(shown.bytes.size(), expected.size() + 1);
      EXPECT_TRUE(shown.bytes == expected + "\n");
    }
  }
}

TEST(ConsolePrintTest, FormatsLikePrintf) {
  MemorySink sink;
  Console console(sink, false);
  std::string long_path(3000, 'p');
  console_print(console, "[%s] %.0f%%", "C:\\GT\\ECHOLIST.BBS", 12.5);
  console_print(console, "\a\a\n\n\rCannot Open %s\n\n\r", long_path.c_str());
  console.finish();
  EXPECT_EQ(sink.bytes, "[C:\\GT\\ECHOLIST.BBS] 12%\a\a\n\n\rCannot Open " +
                            long_path + "\n\n\r");
}

struct TerminalCase {
  const char* name;
  bool is_terminal;
  const char* no_color;
  const char* term;
  bool color;
};

class ColorWantedTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ColorWantedTest, Decides) {
  const TerminalCase& c = GetParam();
  EXPECT_EQ(color_wanted(c.is_terminal, c.no_color, c.term), c.color);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ColorWantedTest,
    ::testing::Values(
        TerminalCase{"Terminal", true, nullptr, "xterm-256color", true},
        TerminalCase{"TerminalWithoutTerm", true, nullptr, nullptr, true},
        TerminalCase{"NotTerminal", false, nullptr, "xterm", false},
        TerminalCase{"NoColorSet", true, "1", "xterm", false},
        TerminalCase{"NoColorEmpty", true, "", "xterm", true},
        TerminalCase{"DumbTerminal", true, nullptr, "dumb", false},
        TerminalCase{"DumbPrefixIsNotDumb", true, nullptr, "dumber", true}),
    CaseName());

}  // namespace
}  // namespace korvant
