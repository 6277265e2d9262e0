#include "bulletin/progress.h"

#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"
#include "support/memory_streams.h"

namespace korvant {
namespace {

using namespace korvant::test;

std::string printf_text(float percent) {
  char text[64];
  int length =
      std::snprintf(text, sizeof text, "%.0f", static_cast<double>(percent));
  return std::string(text, static_cast<std::size_t>(length));
}

TEST(PercentTextTest, MatchesPrintfOnTiesAndBounds) {
  const float kValues[] = {
      0.0f,   0.4f,   0.5f,  1.5f,  2.5f,
      12.5f,  13.5f,  99.4f, 99.5f, 100.0f,
      100.5f, 250.0f, 1e9f,  3e38f, std::numeric_limits<float>::infinity()};
  for (float value : kValues) {
    EXPECT_EQ(percent_text(value).view(), printf_text(value)) << value;
  }
  EXPECT_EQ(percent_text(12.5f).view(), "12");
  EXPECT_EQ(percent_text(13.5f).view(), "14");
}

TEST(PercentTextTest, MatchesPrintfForEchlistRatios) {
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t size = random() % 4000000000u + 1;
    std::uint64_t position = random() % (size + 1);
    float percent = percent_complete(position, size);
    ASSERT_EQ(percent_text(percent).view(), printf_text(percent))
        << position << "/" << size;
  }
}

TEST(PercentCompleteTest, UsesSinglePrecision) {
  EXPECT_EQ(percent_complete(1, 8), 12.5f);
  EXPECT_EQ(percent_complete(8, 8), 100.0f);
  // 16777217 is not a float: the position rounds to 16777216 first.
  EXPECT_EQ(percent_complete(16777217, 33554432), 50.0f);
}

struct ProgressCase {
  const char* name;
  bool color;
  std::string expected;
};

class ShowProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ShowProgressTest, RewritesTheLine) {
  MemorySink sink;
  Console console(sink, GetParam().color);
  ProgressLine progress(console);
  progress.show_progress(1, 8);
  progress.show_progress(1, 8);
  progress.show_progress(3, 3);
  console.finish();
  EXPECT_EQ(visible(sink.bytes), visible(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Console, ShowProgressTest,
    ::testing::Values(
        ProgressCase{"Plain", false,
                     "\rPercent Complete: 12%\rPercent Complete: 12%"
                     "\rPercent Complete: 100%"},
        ProgressCase{"Colored", true,
                     kConsoleWhite + "\rPercent Complete: " + kConsoleYellow +
                         "12" + kConsoleLightBlue + "%" + kConsoleWhite +
                         "\rPercent Complete: " + kConsoleYellow + "12" +
                         kConsoleLightBlue + "%" + kConsoleWhite +
                         "\rPercent Complete: " + kConsoleYellow + "100" +
                         kConsoleLightBlue + "%" + kConsoleDefault}),
    CaseName());

// Every byte of a file of a prime size, so that no percentage falls on a
// round position: the line must show what the rule gives at that byte,
// from the first position at which a value is due to the last.
TEST(ShowProgressTest, ShowsTheRulesPercentageAtEveryByte) {
  constexpr std::uint64_t kSize = 20011;
  MemorySink sink;
  Console console(sink, false);
  ProgressLine progress(console);
  std::string expected;
  for (std::uint64_t position = 1; position <= kSize; ++position) {
    progress.show_progress(position, kSize);
    float ratio = static_cast<float>(position) / static_cast<float>(kSize);
    expected += "\rPercent Complete: " + printf_text(ratio * 100.0f) + "%";
  }
  console.finish();
  EXPECT_TRUE(sink.bytes == expected) << "the line lags behind the rule";
}

}  // namespace
}  // namespace korvant
