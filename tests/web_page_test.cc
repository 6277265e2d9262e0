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

#include "support/ansi_screen.h"
#include "support/browser.h"
#include "support/bytes.h"
#include "support/cp437_glyphs.h"
#include "support/program_fixture.h"

#ifndef _WIN32
namespace korvant {
namespace {

using namespace korvant::test;

const char* const kTidy = "/usr/bin/tidy";

// An echolist whose entries, rules and text lines hold markup, every
// byte but the 0x1A that would end it, the controls that move a
// terminal's cursor, and lines longer than the screen.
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
         "E02/" + every + "\r\n" +
         "\tTab\tstops\b\bXY\a\f then a form feed\b\b\b\b\b\b\b\b\tgap\r\n" +
         "\x1B]0;a title\x07 after a title\r\n" + std::string(300, 'w') +
         "\r\n\x1A";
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
  bool decoration = false;  // lines beside no text, hidden from readers

  bool operator==(const Cell& other) const {
    return glyph == other.glyph && color == other.color && blink == other.blink;
  }
};

using Rows = std::vector<std::vector<Cell>>;

// The screen's rows as their glyphs show: a blank does not blink.
Rows screen_of(const std::string& ansi) {
  static const std::vector<std::string> glyphs = cp437_glyphs();
  Rows rows;
  auto is_line = [](const ScreenCell& cell) {
    return cell.byte >= 0xB0 && cell.byte <= 0xDF;
  };
  auto is_blank = [](const ScreenCell& cell) {
    return cell.byte == 0 || cell.byte == ' ' || cell.byte == 0xFF;
  };
  for (const std::vector<ScreenCell>& screen_row : ansi_screen(ansi)) {
    rows.emplace_back();
    for (const ScreenCell& cell : screen_row) {
      std::string glyph = cell.byte == 0x1B ? "\u2190" : glyphs[cell.byte];
      bool shows = glyph != " " && glyph != "\u00A0";
      rows.back().push_back(Cell{glyph, cell.color, cell.blink && shows});
    }
    // The lines before the row's first text and after its last, when
    // there are any, draw; the text is read.
    std::size_t first = 0;
    while (first < screen_row.size() &&
           (is_line(screen_row[first]) || is_blank(screen_row[first]))) {
      ++first;
    }
    std::size_t last = screen_row.size();
    while (last > first &&
           (is_line(screen_row[last - 1]) || is_blank(screen_row[last - 1]))) {
      --last;
    }
    auto mark = [&](std::size_t from, std::size_t to) {
      bool lines = false;
      for (std::size_t i = from; i < to; ++i) lines |= is_line(screen_row[i]);
      for (std::size_t i = from; i < to; ++i) {
        rows.back()[i].decoration = lines;
      }
    };
    mark(0, first);
    mark(last, screen_row.size());
  }
  return rows;
}

// The 16 VGA colours as the browser gives a computed colour: the lines'.
const char* const kVga[16] = {
    "rgb(0, 0, 0)",      "rgb(170, 0, 0)",     "rgb(0, 170, 0)",
    "rgb(170, 85, 0)",   "rgb(0, 0, 170)",     "rgb(170, 0, 170)",
    "rgb(0, 170, 170)",  "rgb(170, 170, 170)", "rgb(85, 85, 85)",
    "rgb(255, 85, 85)",  "rgb(85, 255, 85)",   "rgb(255, 255, 85)",
    "rgb(85, 85, 255)",  "rgb(255, 85, 255)",  "rgb(85, 255, 255)",
    "rgb(255, 255, 255)"};

// The colours of text: those of the screen that stand out from the black
// by 4.5:1 or more, the others lighter.
const char* const kText[16] = {
    "rgb(120, 120, 120)", "rgb(197, 82, 82)",   "rgb(0, 170, 0)",
    "rgb(177, 99, 20)",   "rgb(107, 107, 206)", "rgb(190, 61, 190)",
    "rgb(0, 170, 170)",   "rgb(170, 170, 170)", "rgb(119, 119, 119)",
    "rgb(255, 85, 85)",   "rgb(85, 255, 85)",   "rgb(255, 255, 85)",
    "rgb(97, 97, 255)",   "rgb(255, 85, 255)",  "rgb(85, 255, 255)",
    "rgb(255, 255, 255)"};

// Every character of the page's <pre> with its computed colour and
// whether it blinks, or a line end; then the <pre>'s text, how many
// scripts and fetched resources the page has, and how many <pre>.
const char* const kReadCells = R"(
(() => {
  const pre = document.querySelector('.korvant pre');
  const cells = [];
  const walk = (node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === 3) {
        const style = getComputedStyle(child.parentElement);
        const blink = style.animationName === 'korvant-blink' ? '1' : '0';
        const read =
            child.parentElement.closest('[aria-hidden]') ? 'hidden' : 'read';
        for (const c of child.data) {
          cells.push(c === '\n' ? c : [c, style.color, blink, read].join('\t'));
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
// Nor the system's temporary folder, where Chromium would leave folders
// of its own (org.chromium.Chromium.*) behind.
TEST_F(ProgramTest, TheBrowserLeavesTheHomeFolderAlone) {
  ScratchDir home;
  ScratchDir temporary;
  const char* real = std::getenv("HOME");
  const std::string kept = real != nullptr ? real : "";
  const char* real_temporary = std::getenv("TMPDIR");
  const std::optional<std::string> kept_temporary =
      real_temporary != nullptr ? std::optional<std::string>(real_temporary)
                                : std::nullopt;
  auto put_back = [&] {
    ::setenv("HOME", kept.c_str(), 1);
    if (kept_temporary) {
      ::setenv("TMPDIR", kept_temporary->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  };
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  {
    Browser browser;
    if (!browser.trouble().empty()) {
      put_back();
      GTEST_SKIP() << browser.trouble();
    }
    write_file(dir_.file("PAGE.HTM"), "<!DOCTYPE html><title>t</title>");
    EXPECT_TRUE(browser.load(dir_.file("PAGE.HTM"))) << browser.trouble();
  }
  put_back();
  EXPECT_TRUE(std::filesystem::is_empty(home.path()))
      << "the browser wrote into the home folder";
  // The browsers' one profile, a scratch folder of the test program's own,
  // may stand there until the program ends.
  for (const auto& entry :
       std::filesystem::directory_iterator(temporary.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("korvant-test-", 0), 0u)
        << "the browser left " << entry.path() << " in the temporary folder";
  }
}

// A host site's page with rules of its own for what the fragment also
// has, the fragment inside it, and its own <pre> after.
std::string host_page(const std::string& fragment) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
         "charset=\"utf-8\">\n<title>A board's site</title>\n<style>\n"
         "body{background:#fff;color:#222;font:14px serif}\n"
         "pre{background:#eee;color:#c00;padding:2em;border:3px solid red;"
         "white-space:pre-wrap;font:12px serif}\n"
         "span{color:green}\n</style>\n</head>\n<body>\n<h1>Bulletins</h1>\n" +
         fragment + "<pre id=\"host\">the host's own</pre>\n</body>\n</html>\n";
}

// The sample's page, a hostile list's, and the hostile list's fragment in
// a host's page.
class WebPageCellTest : public ProgramTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(WebPageCellTest, ShowsEveryCellOfTheAnsiBulletinInABrowser) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  const std::string kind = GetParam();
  std::string list = kind == "Sample"
                         ? read_file(kSource + "/examples/ECHOLIST.BBS")
                         : hostile_list();
  write_file(dir_.file("LIST"), list);
  ProgramRun made =
      run_update({"--force", "--html", "PAGE.HTM", "--html-fragment",
                  "PART.HTM", "--utf8", "TEXT.U8", "LIST", "A.ASC", "A.ANS"});
  ASSERT_EQ(made.status, 0) << made.err;
  bool hosted = kind == "InAHostPage";
  if (hosted) write_file(dir_.file("HOST.HTM"), host_page(file("PART.HTM")));
  ASSERT_TRUE(browser.load(dir_.file(hosted ? "HOST.HTM" : "PAGE.HTM")))
      << browser.trouble();
  std::optional<std::string> read = browser.evaluate(kReadCells);
  ASSERT_TRUE(read) << browser.trouble();
  std::vector<std::string> parts = split(*read, '\x01');
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], hosted ? "0 0 2" : "0 0 1")
      << "scripts, fetched resources, <pre>s";
  if (hosted) {
    std::optional<std::string> host = browser.evaluate(R"(
      [getComputedStyle(document.body).backgroundColor,
       getComputedStyle(document.body).fontSize,
       getComputedStyle(document.getElementById('host')).backgroundColor,
       getComputedStyle(document.getElementById('host')).fontSize].join(' '))");
    EXPECT_EQ(host.value_or(browser.trouble()),
              "rgb(255, 255, 255) 14px rgb(238, 238, 238) 12px")
        << "the fragment restyled its host";
  }
  EXPECT_FALSE(browser.dialog_opened()) << "a script of the list ran";
  EXPECT_EQ(browser.fetched(), std::vector<std::string>{});

  Rows expected = screen_of(file("A.ANS"));
  std::vector<std::string> shown = split(parts[1], '\x02');
  std::size_t row = 0;
  std::size_t column = 0;
  for (std::size_t i = 0; i < shown.size() && row < expected.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(row) + ", column " +
                 std::to_string(column));
    if (shown[i] == "\n") {
      EXPECT_EQ(column, expected[row].size()) << "the row ends early or late";
      ++row;
      column = 0;
      continue;
    }
    std::vector<std::string> fields = split(shown[i], '\t');
    ASSERT_EQ(fields.size(), 4u) << shown[i];
    ASSERT_LT(column, expected[row].size()) << visible(fields[0]);
    const Cell& cell = expected[row][column++];
    SCOPED_TRACE(visible(fields[0]));
    EXPECT_EQ(fields[0], cell.glyph);
    EXPECT_EQ(fields[1], (cell.decoration ? kVga : kText)[cell.color]);
    EXPECT_EQ(fields[2], cell.blink ? "1" : "0");
    EXPECT_EQ(fields[3], cell.decoration ? "hidden" : "read");
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(row + 1, expected.size()) << "rows shown and rows on the screen";
  // Where the list brings no control byte of its own, the page's text is
  // the UTF-8 text bulletin.
  if (list.find('\x1B') == std::string::npos) {
    EXPECT_TRUE(parts[2] == without_cr(file("TEXT.U8")));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, WebPageTest,
                         ::testing::Values("Sample", "Hostile"));
INSTANTIATE_TEST_SUITE_P(Pages, WebPageCellTest,
                         ::testing::Values("Sample", "Hostile", "InAHostPage"));

// A host's page whose rules for every element, for <pre> and for <span>,
// and for class names a site may well have, would move the columns of a
// page that does not set them itself.
std::string meddling_host_page(const std::string& fragment) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
         "charset=\"utf-8\">\n<title>A board's site</title>\n<style>\n"
         "*{font-family:serif;word-spacing:7px;line-height:2.5}\n"
         "pre{word-spacing:9px;max-height:120px;text-indent:3em;"
         "letter-spacing:2px;text-transform:uppercase}\n"
         "span{font-family:cursive;padding:0 2px;display:inline-block}\n"
         ".b{font-size:40px}.c12{font-size:30px}\n</style>\n</head>\n"
         "<body>\n<h1>Bulletins</h1>\n" +
         fragment + "</body>\n</html>\n";
}

class WebPageViewTest : public ProgramTest {
 protected:
  // Makes the sample's page, or its fragment with `option`, as `name`.
  void make_sample(const char* option, const char* name) {
    write_file(dir_.file("LIST"),
               read_file(kSource + "/examples/ECHOLIST.BBS"));
    ProgramRun made = run_update({option, name, "LIST", "A.ASC", "A.ANS"});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // Makes the sample's page and loads it in `browser`.
  void load_sample_page(Browser& browser) {
    ASSERT_NO_FATAL_FAILURE(make_sample("--html", "PAGE.HTM"));
    ASSERT_TRUE(browser.load(dir_.file("PAGE.HTM"))) << browser.trouble();
  }
  // Makes the sample's fragment and loads it inside a meddling host page.
  void load_sample_in_a_host(Browser& browser) {
    ASSERT_NO_FATAL_FAILURE(make_sample("--html-fragment", "PART.HTM"));
    write_file(dir_.file("HOST.HTM"), meddling_host_page(file("PART.HTM")));
    ASSERT_TRUE(browser.load(dir_.file("HOST.HTM"))) << browser.trouble();
  }
  // Sets the window's size, as a desktop's with its scrollbars.
  static bool resize(Browser& browser, int width, int height = 900) {
    return browser
        .call("Emulation.setDeviceMetricsOverride",
              "{\"width\":" + std::to_string(width) +
                  ",\"height\":" + std::to_string(height) +
                  ",\"deviceScaleFactor\":1,\"mobile\":false}")
        .has_value();
  }
};

// Where each cell of the <pre> stands against the grid of its first
// cell's size: the cells off it by more than half a pixel; whether the
// <pre> has a scrollbar for its height, holds its rows unclipped and can
// show every column of its longest row; whether the page itself scrolls
// sideways; whether the <pre> does; and whether its text shows as it is
// written (no host's capitals).
const char* const kMeasureGrid = R"(
(() => {
  const pre = document.querySelector('.korvant pre');
  const range = document.createRange();
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  const rows = [[]];
  for (let node; (node = walker.nextNode());) {
    for (let i = 0; i < node.data.length; i++) {
      if (node.data[i] === '\n') rows.push([]);
      else rows[rows.length - 1].push([node, i]);
    }
  }
  if (rows[rows.length - 1].length === 0) rows.pop();
  const rect = (cell) => {
    range.setStart(cell[0], cell[1]);
    range.setEnd(cell[0], cell[1] + 1);
    return range.getBoundingClientRect();
  };
  const first = rows.findIndex((row) => row.length > 0);
  const origin = rect(rows[first][0]);
  // A glyph's advance, from the longest row's ends: a box's width is
  // rounded, where the positions are not.
  const longest = rows.reduce((a, b) => (b.length > a.length ? b : a));
  const width = (rect(longest[longest.length - 1]).left - rect(longest[0]).left) /
                (longest.length - 1);
  const height = parseFloat(getComputedStyle(pre).fontSize);
  let off = 0;
  rows.forEach((row, r) => row.forEach((cell, c) => {
    const at = rect(cell);
    if (Math.abs(at.left - (origin.left + c * width)) > 0.5 ||
        Math.abs(at.top - (origin.top + (r - first) * height)) > 0.5) off++;
  }));
  return [off, pre.offsetWidth - pre.clientWidth > 0,
          pre.clientHeight + 1 >= rows.length * height,
          pre.scrollWidth + 1 >= longest.length * width,
          document.documentElement.scrollWidth > innerWidth,
          pre.scrollWidth > pre.clientWidth,
          pre.innerText === pre.textContent].join(' ');
})()
)";

// From a phone's width to a wide desktop's, with a desktop's scrollbars,
// alone and inside a host page whose rules would move them, the 80
// columns keep to their grid, the <pre> takes its whole height without a
// scrollbar for it, and it scrolls sideways only where the 80 columns
// do not fit.
TEST_F(WebPageViewTest, TheColumnsKeepTheirGridAtEveryWidthAndInAHost) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  for (bool hosted : {false, true}) {
    if (hosted) {
      load_sample_in_a_host(browser);
    } else {
      load_sample_page(browser);
    }
    for (int width : {360, 412, 768, 1280, 1920}) {
      SCOPED_TRACE((hosted ? "in a host, " : "alone, ") +
                   std::to_string(width) + " px");
      ASSERT_TRUE(resize(browser, width)) << browser.trouble();
      bool narrow = width < 800;
      EXPECT_EQ(browser.evaluate(kMeasureGrid).value_or(browser.trouble()),
                std::string("0 false true true false ") +
                    (narrow ? "true" : "false") + " true")
          << "cells off the grid, a scrollbar for the height, every row, "
             "every column, the page sideways, the <pre> sideways, the "
             "text shown as written";
    }
  }
}

// On a phone's screen the page is as wide as the screen, its text keeps
// its size, and the <pre> scrolls sideways rather than the page.
TEST_F(WebPageViewTest, ThePageFitsAPhone) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  ASSERT_TRUE(browser.call("Emulation.setDeviceMetricsOverride",
                           "{\"width\":390,\"height\":844,"
                           "\"deviceScaleFactor\":3,\"mobile\":true}"))
      << browser.trouble();
  load_sample_page(browser);
  std::optional<std::string> fit = browser.evaluate(R"(
    (() => {
      const pre = document.querySelector('.korvant pre');
      return [innerWidth, getComputedStyle(pre).fontSize,
              document.documentElement.scrollWidth <= innerWidth,
              pre.scrollWidth > pre.clientWidth].join(' ');
    })())");
  EXPECT_EQ(fit.value_or(browser.trouble()), "390 16px true true")
      << "width, text size, page within the screen, <pre> scrolls";
}

// A visitor who asks for less motion sees no animation, and a line under
// each requirement code, under nothing else.
TEST_F(WebPageViewTest, ThePageHoldsStillForReducedMotion) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  ASSERT_TRUE(
      browser.call("Emulation.setEmulatedMedia",
                   "{\"features\":[{\"name\":"
                   "\"prefers-reduced-motion\",\"value\":\"reduce\"}]}"))
      << browser.trouble();
  load_sample_page(browser);
  std::optional<std::string> shown = browser.evaluate(R"(
    (() => {
      let moving = 0, marked = '';
      const walk = (node) => {
        for (const child of node.childNodes) {
          if (child.nodeType === 1) { walk(child); continue; }
          if (child.nodeType !== 3) continue;
          const style = getComputedStyle(child.parentElement);
          if (style.animationName !== 'none') moving += child.data.length;
          if (style.textDecorationLine === 'underline') marked += child.data;
        }
      };
      walk(document.querySelector('.korvant pre'));
      return moving + ' ' + marked;
    })())");
  ASSERT_TRUE(shown) << browser.trouble();
  std::string codes;
  for (const auto& row : screen_of(file("A.ANS"))) {
    for (const Cell& cell : row) {
      if (cell.blink) codes += cell.glyph;
    }
  }
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(*shown, "0 " + codes) << "moving cells, then the underlined ones";
}

// A screen reader finds the bulletin under its label, reads its text, and
// skips the rows that only draw lines.
TEST_F(WebPageViewTest, AScreenReaderSkipsTheRules) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  load_sample_page(browser);
  ASSERT_TRUE(browser.call("Accessibility.enable", "{}")) << browser.trouble();
  std::optional<std::string> tree =
      browser.call("Accessibility.getFullAXTree", "{}");
  ASSERT_TRUE(tree) << browser.trouble();
  EXPECT_NE(tree->find("\"value\":\"region\""), std::string::npos);
  EXPECT_NE(tree->find("\"value\":\"GT Network echomail conferences\""),
            std::string::npos);
  EXPECT_NE(tree->find("Echolist Legend"), std::string::npos);
  const std::string rule = "\u2500\u2500\u2500";
  EXPECT_EQ(tree->find(rule), std::string::npos) << "a rule is read out";
  EXPECT_EQ(tree->find("\\u2500\\u2500"), std::string::npos)
      << "a rule is read out";
  // Nor the sides of the title's box; the page's one heading names it.
  for (const char* side : {"\u2502", "\\u2502"}) {
    EXPECT_EQ(tree->find(side), std::string::npos) << "a box's side is read";
  }
  std::size_t headings = 0;
  for (std::size_t at = tree->find("\"value\":\"heading\"");
       at != std::string::npos;
       at = tree->find("\"value\":\"heading\"", at + 1)) {
    ++headings;
  }
  EXPECT_EQ(headings, 1u);
  EXPECT_NE(tree->find("Listing of GT Network International Echomail"),
            std::string::npos)
      << "the title itself is read";
  // The hidden heading keeps its words on one line in its one-pixel box,
  // as some readers read a line at a time.
  EXPECT_EQ(browser
                .evaluate("(() => { const r = document.createRange(); "
                          "r.selectNodeContents(document.querySelector("
                          "'.korvant .kvh')); "
                          "return String(r.getClientRects().length); })()")
                .value_or(browser.trouble()),
            "1");
}

// The number of nodes in the page's accessibility tree, with every
// animation held at `ms` milliseconds, then the opacity of the first
// blinking code.
std::string tree_at(Browser& browser, int ms) {
  std::optional<std::string> held = browser.evaluate(
      "(() => { for (const a of document.getAnimations()) { a.pause(); "
      "a.currentTime = " +
      std::to_string(ms) +
      "; } return getComputedStyle(document.querySelector('.korvant "
      ".kvb')).opacity; })()");
  std::optional<std::string> tree =
      browser.call("Accessibility.getFullAXTree", "{}");
  if (!held || !tree) return browser.trouble();
  std::size_t nodes = 0;
  for (std::size_t at = tree->find("\"nodeId\""); at != std::string::npos;
       at = tree->find("\"nodeId\"", at + 1)) {
    ++nodes;
  }
  return std::to_string(nodes) + " nodes, opacity " + *held;
}

// The codes blink by their opacity, so that a screen reader finds every
// one of them whichever phase the blink is in.
TEST_F(WebPageViewTest, EveryCodeStaysInTheTreeInBothPhasesOfTheBlink) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  load_sample_page(browser);
  ASSERT_TRUE(browser.call("Accessibility.enable", "{}")) << browser.trouble();
  std::string shown = tree_at(browser, 0);
  std::string hidden = tree_at(browser, 600);
  ASSERT_EQ(shown.substr(shown.find(',')), ", opacity 1");
  ASSERT_EQ(hidden.substr(hidden.find(',')), ", opacity 0");
  EXPECT_EQ(shown.substr(0, shown.find(',')),
            hidden.substr(0, hidden.find(',')));
}

// A visitor can stop the blink with the box above the bulletin, which
// needs no script: the codes then hold still, underlined.
TEST_F(WebPageViewTest, TheBoxAboveTheBulletinStopsTheBlink) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  load_sample_page(browser);
  const std::string kCodes = R"(
    (() => {
      const codes = [...document.querySelectorAll('.korvant .kvb')];
      return codes.length + ' ' +
          codes.filter((code) => getComputedStyle(code).animationName ===
                                 'korvant-blink').length + ' ' +
          codes.filter((code) => getComputedStyle(code).textDecorationLine ===
                                 'underline').length;
    })())";
  std::optional<std::string> before = browser.evaluate(kCodes);
  ASSERT_TRUE(before) << browser.trouble();
  std::string count = before->substr(0, before->find(' '));
  EXPECT_EQ(*before, count + " " + count + " 0") << "codes, blinking, still";
  std::optional<std::string> label = browser.evaluate(R"(
    (() => {
      const box = document.querySelector('.korvant label input');
      box.click();
      return box.type + ' ' + box.checked + ' ' + box.parentElement.textContent;
    })())");
  EXPECT_EQ(label.value_or(browser.trouble()),
            "checkbox true  Stop the blinking");
  EXPECT_EQ(browser.evaluate(kCodes).value_or(browser.trouble()),
            count + " 0 " + count);
  EXPECT_NE(count, "0");
}

// The lowest contrast of the colour of any text that a screen reader
// reads in the page against `background`, given as three numbers.
std::string lowest_contrast(Browser& browser, const std::string& background) {
  return browser
      .evaluate(R"(
    (() => {
      const luminance = (rgb) => {
        const [r, g, b] = rgb.map((v) => {
          v /= 255;
          return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const ground = luminance([)" +
                background + R"(]);
      let lowest = 21;
      const walker = document.createTreeWalker(
          document.querySelector('.korvant pre'), NodeFilter.SHOW_TEXT);
      for (let node; (node = walker.nextNode());) {
        if (!node.data.trim() || node.parentElement.closest('[aria-hidden]')) {
          continue;
        }
        const ink = luminance(getComputedStyle(node.parentElement).color
                                  .match(/\d+/g).slice(0, 3).map(Number));
        const ratio = (Math.max(ink, ground) + 0.05) /
                      (Math.min(ink, ground) + 0.05);
        lowest = Math.min(lowest, ratio);
      }
      return lowest.toFixed(2);
    })())")
      .value_or(browser.trouble());
}

// Every text that a visitor reads stands out from the black by 4.5:1 at
// least, as WCAG asks of text.
TEST_F(WebPageViewTest, EveryTextStandsOutFromTheBlack) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  load_sample_page(browser);
  std::string lowest = lowest_contrast(browser, "0, 0, 0");
  EXPECT_GE(std::atof(lowest.c_str()), 4.5) << lowest;
}

// On paper, A4 or Letter, within the printer's usual margins, the 80
// columns fit without a scrollbar, hold still, and every text reads on
// white.
TEST_F(WebPageViewTest, APrintFitsA4AndLetter) {
  Browser browser;
  if (!browser.trouble().empty()) GTEST_SKIP() << browser.trouble();
  ASSERT_TRUE(
      browser.call("Emulation.setEmulatedMedia", "{\"media\":\"print\"}"))
      << browser.trouble();
  load_sample_page(browser);
  // 210 mm and 8.5 in at 96 px an inch, less two margins of 0.4 in.
  for (int width : {716, 739}) {
    SCOPED_TRACE(std::to_string(width) + " px of paper");
    ASSERT_TRUE(resize(browser, width, 1000)) << browser.trouble();
    std::optional<std::string> fit = browser.evaluate(R"(
      (() => {
        const pre = document.querySelector('.korvant pre');
        const still = [...document.querySelectorAll('.korvant .kvb')].every(
            (code) => getComputedStyle(code).animationName === 'none');
        return [pre.scrollWidth <= pre.clientWidth,
                pre.getBoundingClientRect().right <= innerWidth,
                pre.offsetWidth - pre.clientWidth, still,
                getComputedStyle(document.querySelector('.korvant .kvs'))
                    .display].join(' ');
      })())");
    EXPECT_EQ(fit.value_or(browser.trouble()), "true true 0 true none")
        << "within its box, within the paper, no scrollbar, still, no box";
    std::string lowest = lowest_contrast(browser, "255, 255, 255");
    EXPECT_GE(std::atof(lowest.c_str()), 4.5) << lowest;
  }
}

}  // namespace
}  // namespace korvant
#endif
