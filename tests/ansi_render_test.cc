// Renders the sample's ANSI bulletin with ansilove, a real ANSI renderer, and
// checks that what a caller sees is the bulletin's lines and nothing else: a
// visible line that wrapped, or a stray sequence that moved the cursor,
// would change the picture's height. The README's picture must be that
// rendering, byte for byte.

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

// Converts the sample and renders its ANSI bulletin in `dir` as the
// README's picture is rendered, into GTLIST.PNG.
void render_sample(const ScratchDir& dir) {
  const std::string source = KORVANT_SOURCE_DIR;
  // The program under test: the static build too, in the static: list.
  ASSERT_EQ(run_program(with_program({source + "/examples/ECHOLIST.BBS",
                                      "GTLIST.ASC", "GTLIST.ANS"}),
                        dir.path())
                .status,
            0);
  ProgramRun render =
      run_program({"/bin/bash", source + "/scripts/render_picture",
                   "GTLIST.ANS", "GTLIST.PNG"},
                  dir.path());
  ASSERT_EQ(render.status, 0) << render.err;
}

TEST(AnsiRenderTest, SampleShowsOneRowPerLineWithinEightyColumns) {
  if (kAnsilove == nullptr) GTEST_SKIP() << "ansilove is not installed";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(render_sample(dir));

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

// The README shows docs/sample-bulletin.png: a change of the bulletin's
// colours or text that did not make the picture again fails here.
TEST(AnsiRenderTest, TheReadmesPictureIsTheSampleRenderedAgain) {
  if (kAnsilove == nullptr) GTEST_SKIP() << "ansilove is not installed";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(render_sample(dir));
  EXPECT_TRUE(read_file(dir.file("GTLIST.PNG")) ==
              read_file(KORVANT_SOURCE_DIR "/docs/sample-bulletin.png"))
      << "docs/sample-bulletin.png is not the sample's bulletin as it is "
         "now: run scripts/render_picture";
}

}  // namespace
}  // namespace korvant
