// Renders the sample's ANSI bulletin with ansilove, a real ANSI renderer, and
// checks that what a caller sees is the bulletin's lines and nothing else: a
// visible line that wrapped, or a stray sequence that moved the cursor,
// would change the picture's height.

#include <algorithm>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/program_fixture.h"
#include "support/run_program.h"

namespace korvant {
namespace {

using namespace korvant::test;

#ifdef KORVANT_ANSILOVE
constexpr const char* kAnsilove = KORVANT_ANSILOVE;
#else
constexpr const char* kAnsilove = nullptr;
#endif

// One character cell of ansilove's default 80x25 font, in pixels.
constexpr std::uint32_t kCellWidth = 8;
constexpr std::uint32_t kCellHeight = 16;
constexpr std::uint32_t kColumns = 80;

// A big-endian 32-bit number at `offset` of `bytes`.
std::uint32_t big_endian_at(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  }
  return value;
}

TEST(AnsiRenderTest, SampleShowsOneRowPerLineWithinEightyColumns) {
  if (kAnsilove == nullptr) GTEST_SKIP() << "ansilove is not installed";
  ScratchDir dir;
  const std::string source = KORVANT_SOURCE_DIR;
  // The program under test: the static build too, in the static: list.
  ASSERT_EQ(run_program(with_program({source + "/examples/ECHOLIST.BBS",
                                      "GTLIST.ASC", "GTLIST.ANS"}),
                        dir.path())
                .status,
            0);
  ProgramRun render =
      run_program({kAnsilove, "-q", "-b", "8", "-c", std::to_string(kColumns),
                   "-o", "GTLIST.PNG", "GTLIST.ANS"},
                  dir.path());
  ASSERT_EQ(render.status, 0) << render.err;

  std::string bulletin = read_file(dir.file("GTLIST.ANS"));
  std::string png = read_file(dir.file("GTLIST.PNG"));
  // The first chunk of every PNG file is IHDR: width, then height.
  ASSERT_GE(png.size(), 24u);
  ASSERT_EQ(png.substr(12, 4), "IHDR");
  auto lines = static_cast<std::uint32_t>(
      std::count(bulletin.begin(), bulletin.end(), '\n'));
  EXPECT_EQ(big_endian_at(png, 16), kColumns * kCellWidth);
  EXPECT_EQ(big_endian_at(png, 20) % kCellHeight, 0u);
  EXPECT_EQ(big_endian_at(png, 20) / kCellHeight, lines);
}

}  // namespace
}  // namespace korvant
