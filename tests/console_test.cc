#include "console/console.h"

#include <string>

#include <gtest/gtest.h>

#include "console/terminal.h"
#include "support/bytes.h"
#include "support/case_name.h"

namespace korvant {
namespace {

using namespace korvant::testing;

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

struct ColourCase {
  int number;
  std::string sequence;
};

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, WritesForegroundSequence) {
  MemorySink sink;
  Console console(sink, true);
  console.set_color(GetParam().number);
  console.print("x");
  console.finish();
  EXPECT_EQ(visible(sink.bytes),
            visible(GetParam().sequence + "x" + kConsoleDefault));
}

INSTANTIATE_TEST_SUITE_P(
    Palette, ColourTest,
    ::testing::Values(ColourCase{0, "\x1B[30m"}, ColourCase{1, "\x1B[34m"},
                      ColourCase{2, "\x1B[32m"}, ColourCase{3, "\x1B[36m"},
                      ColourCase{4, "\x1B[31m"}, ColourCase{5, "\x1B[35m"},
                      ColourCase{6, "\x1B[33m"}, ColourCase{7, "\x1B[37m"},
                      ColourCase{8, "\x1B[90m"}, ColourCase{9, "\x1B[94m"},
                      ColourCase{10, "\x1B[92m"}, ColourCase{11, "\x1B[96m"},
                      ColourCase{12, "\x1B[91m"}, ColourCase{13, "\x1B[95m"},
                      ColourCase{14, "\x1B[93m"}, ColourCase{15, "\x1B[97m"}));

TEST(ConsoleTest, WithoutColourWritesMessageBytesOnly) {
  MemorySink sink;
  Console console(sink, false);
  console.set_color(12);
  console.print(std::string("\a\a\n\n\rA\0B\x1A\n", 10));
  console.set_color(15);
  console.finish();
  EXPECT_EQ(visible(sink.bytes),
            visible(std::string("\a\a\n\n\rA\0B\x1A\n", 10)));
  EXPECT_TRUE(sink.closed);
}

TEST(ConsoleTest, NoResetWhenNoColourWasSet) {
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
  bool colour;
};

class ColourWantedTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ColourWantedTest, Decides) {
  const TerminalCase& c = GetParam();
  EXPECT_EQ(colour_wanted(c.is_terminal, c.no_color, c.term), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ColourWantedTest,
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
