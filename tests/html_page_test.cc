// The web page of the ANSI bulletin: what each kind of byte becomes
// inside its <pre>, and that nothing the echolist brings can leave it.

#include "bulletin/html_page.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ansi_screen.h"
#include "support/bytes.h"
#include "support/case_name.h"
#include "support/cp437_glyphs.h"
#include "support/memory_streams.h"
#include "support/random_bulletins.h"

namespace korvant {
namespace {

using namespace korvant::test;

// The page of `ansi`, written in one piece or byte by byte.
std::string page_of(const std::string& ansi, bool byte_by_byte = false,
                    HtmlForm form = HtmlForm::kPage) {
  MemorySink target;
  HtmlPageSink page(target, form);
  if (byte_by_byte) {
    for (char byte : ansi) EXPECT_TRUE(page.write(&byte, 1));
  } else {
    EXPECT_TRUE(page.write(ansi.data(), ansi.size()));
  }
  EXPECT_TRUE(page.close());
  return target.bytes;
}

// What the page's <pre> holds.
std::string pre_of(const std::string& page) {
  std::size_t start = page.find("<pre>");
  std::size_t end = page.rfind("</pre>");
  if (start == std::string::npos || end == std::string::npos) return "?";
  // The LF after <pre> is the page's, which an HTML parser drops.
  if (page.compare(start, 6, "<pre>\n") != 0) return "no LF after <pre>";
  return page.substr(start + 6, end - start - 6);
}

struct PageCase {
  const char* name;
  std::string ansi;
  std::string pre;
};

class HtmlPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(HtmlPageTest, ShowsWhatACp437ScreenShows) {
  const PageCase& c = GetParam();
  EXPECT_EQ(visible(pre_of(page_of(c.ansi))), visible(c.pre));
  EXPECT_EQ(visible(pre_of(page_of(c.ansi, true))), visible(c.pre))
      << "written a byte at a time";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlPageTest,
    ::testing::Values(
        PageCase{"PlainTextIsLightGrey", "GT\r\n",
                 "<span class=\"kv7\">GT\n</span>"},
        PageCase{"ColourAndBright", "\x1B[1;36mCyan\x1B[0mGrey",
                 "<span class=\"kv14\">Cyan</span><span class=\"kv7\">Grey"
                 "</span>"},
        PageCase{"BlinkResetsToWhite", "\x1B[1;33mE01\x1B[0;1;5m*\x1B[0m x",
                 "<span class=\"kv11\">E01</span><span class=\"kv15 kvb\">*"
                 "</span><span class=\"kv7\"> x</span>"},
        PageCase{"DarkColours", "\x1B[31mr\x1B[34mb",
                 "<span class=\"kv1\">r</span><span class=\"kv4\">b</span>"},
        PageCase{"EmptyParameterResets", "\x1B[1;32mg\x1B[mx",
                 "<span class=\"kv10\">g</span><span class=\"kv7\">x</span>"},
        PageCase{"MarkupIsText",
                 "<script>alert(1)</script> & </pre> \"q\" 'a'",
                 "<span class=\"kv7\">&lt;script&gt;alert(1)&lt;/script&gt; "
                 "&amp; &lt;/pre&gt; &quot;q&quot; &#39;a&#39;</span>"},
        PageCase{"BoxDrawingAndControls", std::string("\xC4\xB3\x01\x7F\x00", 5),
                 "<span aria-hidden=\"true\"><span class=\"kv7\">─│</span>"
                 "</span><span class=\"kv7\">☺⌂ </span>"},
        PageCase{"OtherSequencesAreDropped", "a\x1B[2Jb\x1B[10;20Hc",
                 "<span class=\"kv7\">abc</span>"},
        PageCase{"LoneEscapeShowsItsGlyph", "a\x1B" "b",
                 "<span class=\"kv7\">a←b</span>"},
        PageCase{"BrokenSequenceShowsTheRest", "\x1B[3\x01x",
                 "<span class=\"kv7\">☺x</span>"},
        PageCase{"HugeParameterIsIgnored", "\x1B[99999999999;31mx",
                 "<span class=\"kv1\">x</span>"},
        PageCase{"UnfinishedSequenceShowsNothing", "a\x1B[1;3",
                 "<span class=\"kv7\">a</span>"},
        PageCase{"TabMovesToTheNextMultipleOfEight", "ab\tc\t\r\n",
                 "<span class=\"kv7\">ab      c\n</span>"},
        PageCase{"TabLeavesTheCellsItPasses", "abcdefghij\r\tX",
                 "<span class=\"kv7\">abcdefghXj</span>"},
        PageCase{"TabPastTheLastStopWraps", std::string(75, 'x') + "\t\ty",
                 "<span class=\"kv7\">" + std::string(75, 'x') +
                     "\n        y</span>"},
        PageCase{"BackspaceMovesBackOneColumn", "\bab\b\b\b\bc\x1B[31m\bd",
                 "<span class=\"kv1\">d</span><span class=\"kv7\">b</span>"},
        PageCase{"BellShowsNothing", "a\ab", "<span class=\"kv7\">ab</span>"},
        PageCase{"FormFeedEndsTheLine", "a\fb\r\n",
                 "<span class=\"kv7\">a\nb\n</span>"},
        PageCase{"LongLineWrapsAtColumn80", std::string(81, 'x') + "\r\n",
                 "<span class=\"kv7\">" + std::string(80, 'x') + "\nx\n</span>"},
        PageCase{"FullLineEndsInOneRow", std::string(80, 'x') + "\r\n",
                 "<span class=\"kv7\">" + std::string(80, 'x') + "\n</span>"},
        PageCase{"BlankCellsDoNotBlink", std::string("\x1B[1;5m* \xFF\x00", 10),
                 "<span class=\"kv15 kvb\">*</span><span class=\"kv15\">"
                 " \u00A0 </span>"},
        // A TAB lays the row out cell by cell.
        PageCase{"BlankCellsDoNotBlinkInARowOfCells",
                 "\x1B[1;5m* *\tx\r\n",
                 "<span class=\"kv15 kvb\">*</span><span class=\"kv15\"> "
                 "</span><span class=\"kv15 kvb\">*</span><span class=\"kv7\">"
                 "     </span><span class=\"kv15 kvb\">x\n</span>"},
        PageCase{"RowsOfLinesAndABoxsSidesAreHiddenFromScreenReaders",
                 "\x1B[1;34m \xDA\xC4\xBF\r\n \xB3" "E\xB3\r\n",
                 "<span aria-hidden=\"true\"><span class=\"kv12\"> ┌─┐"
                 "</span></span>\n<span aria-hidden=\"true\"><span "
                 "class=\"kv12\"> │</span></span><span class=\"kv12\">E</span>"
                 "<span aria-hidden=\"true\"><span class=\"kv12\">│</span>"
                 "</span>\n"},
        PageCase{"RowOfLinesInTheColourShown",
                 "\x1B[1;34mab\r\n\xC4\xC4\r\n" + std::string(20, 'x') +
                     "\r\n",
                 "<span class=\"kv12\">ab\n</span><span aria-hidden=\"true\">"
                 "<span class=\"kv12\">──</span></span>\n<span class=\"kv12\">" +
                     std::string(20, 'x') + "\n</span>"},
        PageCase{"RowOfLinesAndWordsShowsTheWords",
                 "\xC4\xC4 \x1B[1;33mRegion\x1B[0m \xC4\xC4\r\n" +
                     std::string(40, 'x') + "\r\n",
                 "<span aria-hidden=\"true\"><span class=\"kv7\">── </span>"
                 "</span><span class=\"kv11\">Region</span><span "
                 "aria-hidden=\"true\"><span class=\"kv7\"> ──</span></span>"
                 "\n<span class=\"kv7\">" + std::string(40, 'x') + "\n</span>"},
        PageCase{"RowOfLinesInTwoColoursIsHidden",
                 "\xC4\xC4\x1B[1;33m\xC4\xC4\r\n" + std::string(40, 'x') +
                     "\r\n",
                 "<span aria-hidden=\"true\"><span class=\"kv7\">──</span>"
                 "<span class=\"kv11\">──</span></span>\n<span class=\"kv11\">" +
                     std::string(40, 'x') + "\n</span>"}),
    CaseName());
// clang-format on

// What the <pre> of `ansi` holds by the rules alone, one cell at a time:
// the screen's rows, each cell in the span of its look (a blank shown
// still), a row of lines and blanks inside a span hidden from screen
// readers, the rows ended by LF.
std::string expected_pre(const std::string& ansi) {
  static const std::vector<std::string> glyphs = cp437_glyphs();
  auto is_blank = [](unsigned char byte) {
    return byte == 0 || byte == ' ' || byte == 0xFF;
  };
  auto is_line = [](unsigned char byte) {
    return byte >= 0xB0 && byte <= 0xDF;
  };
  std::string pre;
  int shown = -1;
  auto show = [&](int look) {
    if (shown >= 0) pre += "</span>";
    shown = look;
    if (look >= 0) {
      pre += "<span class=\"kv" + std::to_string(look / 2) +
             ((look & 1) != 0 ? " kvb\">" : "\">");
    }
  };
  auto show_cell = [&](const ScreenCell& cell) {
    int look = cell.color * 2 + (cell.blink && !is_blank(cell.byte) ? 1 : 0);
    if (look != shown) show(look);
    switch (cell.byte) {
      case '&':
        pre += "&amp;";
        break;
      case '<':
        pre += "&lt;";
        break;
      case '>':
        pre += "&gt;";
        break;
      case '"':
        pre += "&quot;";
        break;
      case '\'':
        pre += "&#39;";
        break;
      case 0x1B:
        pre += "\u2190";
        break;
      default:
        pre += glyphs[cell.byte];
    }
  };
  // The cells from `from` to `to`, hidden when they draw a line and hold
  // no text.
  auto show_cells = [&](const std::vector<ScreenCell>& row, std::size_t from,
                        std::size_t to) {
    auto begin = row.begin() + static_cast<std::ptrdiff_t>(from);
    auto end = row.begin() + static_cast<std::ptrdiff_t>(to);
    bool hidden =
        std::any_of(begin, end,
                    [&](const ScreenCell& c) { return is_line(c.byte); }) &&
        std::all_of(begin, end, [&](const ScreenCell& c) {
          return is_line(c.byte) || is_blank(c.byte);
        });
    if (hidden) {
      show(-1);
      pre += "<span aria-hidden=\"true\">";
    }
    for (auto cell = begin; cell != end; ++cell) show_cell(*cell);
    if (hidden) {
      show(-1);
      pre += "</span>";
    }
  };
  ScreenRows rows = ansi_screen(ansi);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<ScreenCell>& row = rows[r];
    // A row's lines before its first text and after its last are apart.
    auto decoration = [&](const ScreenCell& c) {
      return is_line(c.byte) || is_blank(c.byte);
    };
    std::size_t first = static_cast<std::size_t>(
        std::find_if_not(row.begin(), row.end(), decoration) - row.begin());
    std::size_t last = row.size();
    while (last > first && decoration(row[last - 1])) --last;
    show_cells(row, 0, first);
    show_cells(row, first, last);
    show_cells(row, last, row.size());
    if (r + 1 < rows.size()) pre += '\n';
  }
  if (shown >= 0) pre += "</span>";
  return pre;
}

// Random bulletins of every shape that the sink's short ways tell apart
// (runs of characters, whole and cut colour sequences, the controls,
// rules, long lines), written whole and in random pieces, against the
// rules applied one cell at a time.
TEST(HtmlPageTest, AgreesWithTheRulesCellByCellOnRandomBulletins) {
  const std::vector<std::string> kPieces = {
      "Conference ",
      "\x1B[1;33m",
      "\x1B[0;1;5m",
      "\x1B[0m",
      "\x1B[m",
      "\r\n",
      "\t",
      "\b",
      "\a",
      "\f",
      "\r",
      std::string(79, '\xC4'),
      " \xDA\xC4\xBF",
      " ",
      "\x1B[2J",
      "\x1B",
      "\x1B[",
      "\x1B[3",
      "&<>\"'",
      "\xFF",
      std::string(1, '\0'),
      std::string(100, 'w'),
      "\x1B[9999;31m",
      "\x1B[1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6;32m",
      "\x1B[?5m",
      "*",
      "\x01\x1A\x7F"};
  std::mt19937 random(20261225);
  for (int round = 0; round < 3000; ++round) {
    std::string ansi = random_bulletin(random, kPieces, 30);
    MemorySink target;
    HtmlPageSink page(target);
    ASSERT_TRUE(write_in_pieces(page, ansi, random, round % 2 == 0 ? 0 : 23));
    ASSERT_TRUE(page.close());
    ASSERT_EQ(visible(pre_of(target.bytes)), visible(expected_pre(ansi)))
        << visible(ansi);
  }
}

// The contrast of two colours given as #rgb or #rrggbb, as WCAG reckons
// it.
double contrast(const std::string& a, const std::string& b) {
  auto luminance = [](const std::string& colour) {
    bool shortened = colour.size() == 4;
    double sum = 0;
    const double kWeights[] = {0.2126, 0.7152, 0.0722};
    for (std::size_t i = 0; i < 3; ++i) {
      std::string hex = shortened ? std::string(2, colour[1 + i])
                                  : colour.substr(1 + 2 * i, 2);
      double c = std::stoi(hex, nullptr, 16) / 255.0;
      c = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      sum += kWeights[i] * c;
    }
    return sum;
  };
  double la = luminance(a);
  double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour that a rule of the page's style gives `selector`, in the
// first rule that names it; or what went wrong.
std::string rule_colour(const std::string& page, const std::string& selector) {
  std::string rule = selector + "{color:";
  std::size_t found = page.find(rule);
  if (found == std::string::npos) found = page.find(selector + ",");
  if (found == std::string::npos) return "no rule for " + selector;
  std::size_t start = page.find("color:", found) + 6;
  return page.substr(start, page.find('}', start) - start);
}

// Each foreground of the list shows as a CGA screen shows it, the dark one
// after a 0 and the bright one after a 1 (30 is black, or dark grey when
// bright), where it draws the lines that screen readers skip. As text,
// the colours that a reader could not tell from the black are lighter,
// and on paper every colour is dark enough to read on white.
TEST(HtmlPageColourTest, EveryForegroundShowsInItsScreenColour) {
  const char* const kScreen[] = {"#000", "#a00", "#0a0", "#a50", "#00a", "#a0a",
                                 "#0aa", "#aaa", "#555", "#f55", "#5f5", "#ff5",
                                 "#55f", "#f5f", "#5ff", "#fff"};
  std::string page = page_of("x\r\n");
  std::size_t print = page.find("@media print{.korvant");
  ASSERT_NE(print, std::string::npos);
  std::string on_paper = page.substr(print);
  for (int sgr = 30; sgr <= 37; ++sgr) {
    SCOPED_TRACE(sgr);
    std::string code = std::to_string(sgr);
    std::string shown =
        page_of("\x1B[0;" + code + "mdark\x1B[1;" + code + "mbright\x1B[0m");
    for (int bright = 0; bright < 2; ++bright) {
      int colour = sgr - 30 + 8 * bright;
      std::string name = bright ? "bright" : "dark";
      SCOPED_TRACE(name);
      std::string span = "<span class=\"kv" + std::to_string(colour) + "\">" +
                         name + "</span>";
      EXPECT_NE(shown.find(span), std::string::npos) << "no " << span;
      std::string cls = ".korvant .kv" + std::to_string(colour);
      std::string text = rule_colour(page, cls);
      std::string lines = rule_colour(
          page, ".korvant [aria-hidden] .kv" + std::to_string(colour));
      if (lines.rfind("no rule", 0) == 0) lines = text;
      EXPECT_EQ(lines, kScreen[colour]) << "the lines' colour";
      EXPECT_GE(contrast(text, "#000"), 4.5) << text;
      if (contrast(kScreen[colour], "#000") >= 4.5) {
        EXPECT_EQ(text, kScreen[colour]) << "a readable colour changed";
      }
      EXPECT_GE(contrast(rule_colour(on_paper, cls), "#fff"), 4.5)
          << rule_colour(on_paper, cls);
    }
  }
}

TEST(HtmlPageFrameTest, IsOneFileThatFetchesAndRunsNothing) {
  std::string page = page_of("\x1B[1;34m\xC4\xC4\r\n");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                       "<meta charset=\"utf-8\">\n<meta name=\"viewport\" "
                       "content=\"width=device-width, initial-scale=1\">\n"
                       "<title>",
                       0),
            0u);
  EXPECT_EQ(page.substr(page.size() - 34),
            "</pre>\n</section>\n</body>\n</html>\n");
  for (const char* fetches :
       {"<script", "<link", "<img", "url(", "@import", "src=", "href="}) {
    EXPECT_EQ(page.find(fetches), std::string::npos) << fetches;
  }
  EXPECT_NE(page.find("prefers-reduced-motion"), std::string::npos);
}

TEST(HtmlPageFrameTest, EveryByteStaysInsideThePre) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string page = page_of(all + "</pre><script>" + all);
  std::size_t start = page.find("<pre>");
  std::size_t end = page.find("</pre>");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(end, page.rfind("</pre>")) << "the text ended the <pre>";
  std::string pre = pre_of(page);
  // Inside, markup is only the page's own spans.
  std::string text;
  for (std::size_t i = 0; i < pre.size(); ++i) {
    if (pre[i] == '<') {
      std::size_t close = pre.find('>', i);
      std::string tag = pre.substr(i, close - i + 1);
      EXPECT_TRUE(tag == "</span>" || tag == "<span aria-hidden=\"true\">" ||
                  tag.rfind("<span class=\"kv", 0) == 0)
          << tag;
      i = close;
    }
  }
}

// The selectors of a style sheet's rules, those inside an @media too.
std::vector<std::string> selectors_of(const std::string& page) {
  std::size_t start = page.find("<style>\n");
  std::size_t end = page.find("</style>");
  std::string sheet = page.substr(start + 8, end - start - 8);
  std::vector<std::string> selectors;
  std::string pending;
  for (char c : sheet) {
    if (c == '{') {
      selectors.push_back(pending);
      pending.clear();
    } else if (c == '}' || c == ';' || c == '\n') {
      pending.clear();
    } else {
      pending += c;
    }
  }
  return selectors;
}

// Both forms style only what the page makes, so that a host page that
// includes the fragment keeps its own look; the whole page adds only the
// black of its own <html>.
TEST(HtmlPageFrameTest, StylesOnlyWhatThePageMakes) {
  for (HtmlForm form : {HtmlForm::kPage, HtmlForm::kFragment}) {
    std::string page = page_of("x\r\n", false, form);
    std::vector<std::string> selectors = selectors_of(page);
    EXPECT_GT(selectors.size(), 16u);
    for (const std::string& selector : selectors) {
      bool own = selector.rfind(".korvant", 0) == 0 ||
                 selector == "@keyframes korvant-blink" || selector == "50%" ||
                 selector.rfind("@media ", 0) == 0 ||
                 (form == HtmlForm::kPage && selector == "html");
      EXPECT_TRUE(own) << selector;
    }
  }
}

// Between the style and the bulletin, every byte as written by hand: the
// section that names the bulletin for a screen reader, the heading that
// only a screen reader reads (h1 in the page, h2 in a host's page) and the
// box that stops the blink, with no other text that a browser would show.
TEST(HtmlPageFrameTest, OpensTheBulletinWithItsHeadingAndItsBox) {
  auto start = [](const char* heading) {
    return std::string(
               "<section class=\"korvant\" lang=\"en\" "
               "aria-label=\"GT Network echomail conferences\">\n<") +
           heading + " class=\"kvh\">GT Network echomail conferences</" +
           heading +
           ">\n<label class=\"kvs\"><input type=\"checkbox\"> Stop the "
           "blinking</label>\n<pre>";
  };
  const std::pair<HtmlForm, std::string> kForms[] = {
      {HtmlForm::kPage, "</style>\n</head>\n<body>\n" + start("h1")},
      {HtmlForm::kFragment, "</style>\n" + start("h2")},
  };
  for (const auto& [form, expected] : kForms) {
    std::string page = page_of("x\r\n", false, form);
    std::size_t at = page.find("</style>");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(page.substr(at, expected.size()), expected);
  }
}

// Every font that the style names for the bulletin ends in the generic
// monospace family: on a machine that has none of the named fonts (a
// phone, a Mac), the columns still line up.
TEST(HtmlPageFrameTest, EveryFontFallsBackToMonospace) {
  std::string page = page_of("x\r\n");
  std::size_t fonts = 0;
  for (std::size_t at = page.find("font:"); at != std::string::npos;
       at = page.find("font:", at + 1)) {
    std::size_t end = page.find_first_of(";}", at);
    std::string value = page.substr(at + 5, end - at - 5);
    if (value == "inherit") continue;
    ++fonts;
    EXPECT_EQ(value.substr(value.rfind(',') + 1), "monospace") << value;
  }
  EXPECT_EQ(page.find("font-family:"), std::string::npos);
  EXPECT_GT(fonts, 0u);
}

TEST(HtmlPageFrameTest, FragmentIsTheStyleAndTheSectionAlone) {
  std::string fragment =
      page_of("\x1B[1;33mE01\r\n", false, HtmlForm::kFragment);
  std::string page = page_of("\x1B[1;33mE01\r\n");
  EXPECT_EQ(
      fragment.rfind("<!--GT Network echomail conferences-->\n<style>\n", 0),
      0u)
      << "Synchronet's web pages take the first comment for the title";
  std::size_t pre = fragment.find("<pre>");
  ASSERT_NE(pre, std::string::npos);
  EXPECT_NE(page.find(fragment.substr(pre)), std::string::npos)
      << "the page's bulletin differs from the fragment's";
  for (const char* tag : {"<html", "<head", "<body", "<meta", "<title"}) {
    EXPECT_EQ(fragment.find(tag), std::string::npos) << tag;
  }
}

}  // namespace
}  // namespace korvant
