// The web page that korvant-update writes, checked by Debian's tidy and
// read back cell by cell from a real browser: the sample's, and one of a
// hostile list with markup, every byte value and every kind of line.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/browser.h"
#include "support/bytes.h"
#include "support/cp437_glyphs.h"
#include "support/program_fixture.h"

#ifndef _WIN32
namespace korvant {
namespace {

using namespace korvant::test;

const char* const kTidy = "/usr/bin/tidy";

// An echolist whose entries, rules and text lines hold markup and every
// byte but the 0x1A that would end it.
std::string hostile_list() {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != 0x1A && byte != '\n' && byte != '\r') {
      every += static_cast<char>(byte);
    }
  }
  return "Echolist\r\nE##/\r\n"
         "E01/001* <script>alert(1)</script> & </pre> \"q\"  Ada  001/001 "
         "NEW       GTN\r\n"
         "FA/0001f </pre><script>alert(2)</script>\r\n" +
         bars(79) + "\r\n" + "  <b>Region</b> & \"text\" \x1B[2J\x1B" +
         "x\r\n" + every.substr(0, 120) + "\r\n" + every.substr(120) + "\r\n" +
         "E02/" + every + "\r\n\x1A";
}

class WebPageTest : public ProgramTest,
                    public ::testing::WithParamInterface<const char*> {};

TEST_P(WebPageTest, PassesTidyWithoutAWord) {
  if (!file_bytes(kTidy)) GTEST_SKIP() << "tidy is not installed";
  std::string list = GetParam() == std::string("Sample")
                         ? read_file(kSource + "/examples/ECHOLIST.BBS")
                         : hostile_list();
  write_file(dir_.file("LIST"), list);
  ProgramRun made =
      run_update({"--force", "--html", "PAGE.HTM", "LIST", "A.ASC", "A.ANS"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun tidy = run_program({kTidy, "-q", "-e", "PAGE.HTM"}, dir_.path());
  EXPECT_EQ(tidy.status, 0) << tidy.err;
  EXPECT_EQ(tidy.err, "");
}

// One character cell as a CP437 ANSI screen shows it.
struct Cell {
  std::string glyph;  // its character, in UTF-8
  int color;          // VGA colour, 0-15
  bool blink;

  bool operator==(const Cell& other) const {
    return glyph == other.glyph && color == other.color && blink == other.blink;
  }
};

// The cells of the ANSI bulletin `ansi`, line ends left out, by the rules
// the README gives: ESC [ ... m sets the colour (0 resets to light grey, 1
// brightens, 5 blinks, 30-37 choose, empty is 0), another ESC [ sequence
// shows nothing, a sequence broken by a byte shows that byte, a lone ESC
// shows its glyph, CR and LF show nothing here.
std::vector<Cell> screen_of(const std::string& ansi) {
  static const std::vector<std::string> glyphs = cp437_glyphs();
  std::vector<Cell> cells;
  int color = 7;
  bool bright = false;
  bool blink = false;
  auto show = [&](unsigned char byte) {
    if (byte == '\r' || byte == '\n') return;
    std::string glyph = byte == 0x1B ? "\u2190" : glyphs[byte];
    cells.push_back(Cell{glyph, color + (bright ? 8 : 0), blink});
  };
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    auto byte = static_cast<unsigned char>(ansi[i]);
    if (byte != 0x1B) {
      show(byte);
      continue;
    }
    if (i + 1 == ansi.size() || ansi[i + 1] != '[') {
      show(byte);
      continue;
    }
    std::size_t end = i + 2;
    while (end < ansi.size() && static_cast<unsigned char>(ansi[end]) >= 0x20 &&
           static_cast<unsigned char>(ansi[end]) <= 0x3F) {
      ++end;
    }
    if (end == ansi.size()) break;
    auto last = static_cast<unsigned char>(ansi[end]);
    std::string parameters = ansi.substr(i + 2, end - i - 2);
    i = end;
    if (last < 0x40 || last > 0x7E) {
      --i;  // the breaking byte shows as itself
      continue;
    }
    if (last != 'm') continue;
    std::size_t start = 0;
    for (;;) {
      std::size_t semicolon = parameters.find(';', start);
      std::string part = parameters.substr(start, semicolon - start);
      bool number = part.size() <= 3 &&
                    part.find_first_not_of("0123456789") == std::string::npos;
      int value = number && !part.empty() ? std::stoi(part) : number ? 0 : -1;
      if (value == 0) {
        color = 7;
        bright = false;
        blink = false;
      } else if (value == 1) {
        bright = true;
      } else if (value == 5) {
        blink = true;
      } else if (value >= 30 && value <= 37) {
        color = value - 30;
      }
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
  }
  return cells;
}

// The 16 VGA colours as the browser gives a computed colour.
const char* const kVga[16] = {
    "rgb(0, 0, 0)",      "rgb(170, 0, 0)",     "rgb(0, 170, 0)",
    "rgb(170, 85, 0)",   "rgb(0, 0, 170)",     "rgb(170, 0, 170)",
    "rgb(0, 170, 170)",  "rgb(170, 170, 170)", "rgb(85, 85, 85)",
    "rgb(255, 85, 85)",  "rgb(85, 255, 85)",   "rgb(255, 255, 85)",
    "rgb(85, 85, 255)",  "rgb(255, 85, 255)",  "rgb(85, 255, 255)",
    "rgb(255, 255, 255)"};

// Every character of the page's <pre> but its line ends, with its
// computed colour and whether it blinks; then the <pre>'s text, how many
// scripts and fetched resources the page has, and how many <pre>.
const char* const kReadCells = R"(
(() => {
  const pre = document.querySelector('pre');
  const cells = [];
  const walk = (node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === 3) {
        const style = getComputedStyle(child.parentElement);
        const blink = style.animationName === 'blink' ? '1' : '0';
        for (const c of child.data) {
          if (c !== '\n') cells.push(c + '\t' + style.color + '\t' + blink);
        }
      } else if (child.nodeType === 1) {
        walk(child);
      }
    }
  };
  walk(pre);
  return [document.scripts.length,
          performance.getEntriesByType('resource').length,
          document.querySelectorAll('pre').length].join(' ') +
         '\u0001' + cells.join('\u0002') + '\u0001' + pre.textContent;
})()
)";

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The browser keeps its settings and caches in its own scratch folder:
// the home of the user who runs the tests stays as it was.
TEST_F(ProgramTest, TheBrowserLeavesTheHomeFolderAlone) {
  ScratchDir home;
  const char* real = std::getenv("HOME");
  const std::string kept = real != nullptr ? real : "";
  ::setenv("HOME", home.path().c_str(), 1);
  {
    Browser browser;
    if (!browser.trouble().empty()) {
      ::setenv("HOME", kept.c_str(), 1);
      GTEST_SKIP() << browser.trouble();
    }
    write_file(dir_.file("PAGE.HTM"), "<!DOCTYPE html><title>t</title>");
    EXPECT_TRUE(browser.load(dir_.file("PAGE.HTM"))) << browser.trouble();
  }
  ::setenv("HOME", kept.c_str(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(home.path()))
      << "the browser wrote into the home folder";
}

TEST_P(WebPageTest, ShowsEveryCellOfTheAnsiBulletinInABrowser) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  bool sample = GetParam() == std::string("Sample");
  std::string list =
      sample ? read_file(kSource + "/examples/ECHOLIST.BBS") : hostile_list();
  write_file(dir_.file("LIST"), list);
  ProgramRun made = run_update({"--force", "--html", "PAGE.HTM", "--utf8",
                                "TEXT.U8", "LIST", "A.ASC", "A.ANS"});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_TRUE(browser.load(dir_.file("PAGE.HTM"))) << browser.trouble();
  std::optional<std::string> read = browser.evaluate(kReadCells);
  ASSERT_TRUE(read) << browser.trouble();
  std::vector<std::string> parts = split(*read, '\x01');
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "0 0 1") << "scripts, fetched resources, <pre>s";
  EXPECT_FALSE(browser.dialog_opened()) << "a script of the list ran";
  EXPECT_EQ(browser.fetched(), std::vector<std::string>{});

  std::vector<Cell> expected = screen_of(file("A.ANS"));
  std::vector<std::string> shown = split(parts[1], '\x02');
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    std::vector<std::string> fields = split(shown[i], '\t');
    ASSERT_EQ(fields.size(), 3u) << shown[i];
    SCOPED_TRACE("cell " + std::to_string(i) + ": " + visible(fields[0]));
    EXPECT_EQ(fields[0], expected[i].glyph);
    EXPECT_EQ(fields[1], kVga[expected[i].color]);
    EXPECT_EQ(fields[2], expected[i].blink ? "1" : "0");
    if (::testing::Test::HasFailure()) break;
  }
  // Where the list brings no ESC of its own, the page's text is the UTF-8
  // text bulletin.
  if (list.find('\x1B') == std::string::npos) {
    EXPECT_TRUE(parts[2] == without_cr(file("TEXT.U8")));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, WebPageTest,
                         ::testing::Values("Sample", "Hostile"));

}  // namespace
}  // namespace korvant
#endif
