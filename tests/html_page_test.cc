// The web page of the ANSI bulletin: what each kind of byte becomes
// inside its <pre>, and that nothing the echolist brings can leave it.

#include "bulletin/html_page.h"

#include <algorithm>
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
                 "<span class=\"c7\">GT\n</span>"},
        PageCase{"ColourAndBright", "\x1B[1;36mCyan\x1B[0mGrey",
                 "<span class=\"c14\">Cyan</span><span class=\"c7\">Grey"
                 "</span>"},
        PageCase{"BlinkResetsToWhite", "\x1B[1;33mE01\x1B[0;1;5m*\x1B[0m x",
                 "<span class=\"c11\">E01</span><span class=\"c15 b\">*"
                 "</span><span class=\"c7\"> x</span>"},
        PageCase{"DarkColours", "\x1B[31mr\x1B[34mb",
                 "<span class=\"c1\">r</span><span class=\"c4\">b</span>"},
        PageCase{"EmptyParameterResets", "\x1B[1;32mg\x1B[mx",
                 "<span class=\"c10\">g</span><span class=\"c7\">x</span>"},
        PageCase{"MarkupIsText",
                 "<script>alert(1)</script> & </pre> \"q\" 'a'",
                 "<span class=\"c7\">&lt;script&gt;alert(1)&lt;/script&gt; "
                 "&amp; &lt;/pre&gt; &quot;q&quot; &#39;a&#39;</span>"},
        PageCase{"BoxDrawingAndControls", std::string("\xC4\xB3\x01\x7F\x00", 5),
                 "<span class=\"c7\">─│☺⌂ </span>"},
        PageCase{"OtherSequencesAreDropped", "a\x1B[2Jb\x1B[10;20Hc",
                 "<span class=\"c7\">abc</span>"},
        PageCase{"LoneEscapeShowsItsGlyph", "a\x1B" "b",
                 "<span class=\"c7\">a←b</span>"},
        PageCase{"BrokenSequenceShowsTheRest", "\x1B[3\x01x",
                 "<span class=\"c7\">☺x</span>"},
        PageCase{"HugeParameterIsIgnored", "\x1B[99999999999;31mx",
                 "<span class=\"c1\">x</span>"},
        PageCase{"UnfinishedSequenceShowsNothing", "a\x1B[1;3",
                 "<span class=\"c7\">a</span>"},
        PageCase{"TabMovesToTheNextMultipleOfEight", "ab\tc\t\r\n",
                 "<span class=\"c7\">ab      c\n</span>"},
        PageCase{"TabLeavesTheCellsItPasses", "abcdefghij\r\tX",
                 "<span class=\"c7\">abcdefghXj</span>"},
        PageCase{"TabPastTheLastStopWraps", std::string(75, 'x') + "\t\ty",
                 "<span class=\"c7\">" + std::string(75, 'x') +
                     "\n        y</span>"},
        PageCase{"BackspaceMovesBackOneColumn", "\bab\b\b\b\bc\x1B[31m\bd",
                 "<span class=\"c1\">d</span><span class=\"c7\">b</span>"},
        PageCase{"BellShowsNothing", "a\ab", "<span class=\"c7\">ab</span>"},
        PageCase{"FormFeedEndsTheLine", "a\fb\r\n",
                 "<span class=\"c7\">a\nb\n</span>"},
        PageCase{"LongLineWrapsAtColumn80", std::string(81, 'x') + "\r\n",
                 "<span class=\"c7\">" + std::string(80, 'x') + "\nx\n</span>"},
        PageCase{"FullLineEndsInOneRow", std::string(80, 'x') + "\r\n",
                 "<span class=\"c7\">" + std::string(80, 'x') + "\n</span>"},
        PageCase{"BlankCellsDoNotBlink", std::string("\x1B[1;5m* \xFF\x00", 10),
                 "<span class=\"c15 b\">*</span><span class=\"c15\">"
                 " \u00A0 </span>"},
        // A TAB lays the row out cell by cell.
        PageCase{"BlankCellsDoNotBlinkInARowOfCells",
                 "\x1B[1;5m* *\tx\r\n",
                 "<span class=\"c15 b\">*</span><span class=\"c15\"> "
                 "</span><span class=\"c15 b\">*</span><span class=\"c7\">"
                 "     </span><span class=\"c15 b\">x\n</span>"},
        PageCase{"RowsOfLinesAreHiddenFromScreenReaders",
                 "\x1B[1;34m \xDA\xC4\xBF\r\n \xB3" "E\xB3\r\n",
                 "<span aria-hidden=\"true\"><span class=\"c12\"> ┌─┐"
                 "</span></span>\n<span class=\"c12\"> │E│\n</span>"},
        PageCase{"RowOfLinesInTheColourShown",
                 "\x1B[1;34mab\r\n\xC4\xC4\r\n" + std::string(20, 'x') +
                     "\r\n",
                 "<span class=\"c12\">ab\n</span><span aria-hidden=\"true\">"
                 "<span class=\"c12\">──</span></span>\n<span class=\"c12\">" +
                     std::string(20, 'x') + "\n</span>"},
        PageCase{"RowOfLinesAndWordsIsShown",
                 "\xC4\xC4 \x1B[1;33mRegion\x1B[0m \xC4\xC4\r\n" +
                     std::string(40, 'x') + "\r\n",
                 "<span class=\"c7\">── </span><span class=\"c11\">Region"
                 "</span><span class=\"c7\"> ──\n" + std::string(40, 'x') +
                     "\n</span>"},
        PageCase{"RowOfLinesInTwoColoursIsHidden",
                 "\xC4\xC4\x1B[1;33m\xC4\xC4\r\n" + std::string(40, 'x') +
                     "\r\n",
                 "<span aria-hidden=\"true\"><span class=\"c7\">──</span>"
                 "<span class=\"c11\">──</span></span>\n<span class=\"c11\">" +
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
      pre += "<span class=\"c" + std::to_string(look / 2) +
             ((look & 1) != 0 ? " b\">" : "\">");
    }
  };
  ScreenRows rows = ansi_screen(ansi);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<ScreenCell>& row = rows[r];
    bool hidden =
        std::any_of(row.begin(), row.end(),
                    [&](const ScreenCell& c) { return is_line(c.byte); }) &&
        std::all_of(row.begin(), row.end(), [&](const ScreenCell& c) {
          return is_line(c.byte) || is_blank(c.byte);
        });
    if (hidden) {
      show(-1);
      pre += "<span aria-hidden=\"true\">";
    }
    for (const ScreenCell& cell : row) {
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
    }
    if (hidden) {
      show(-1);
      pre += "</span>";
    }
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

// The colour that the class of a text's span has in the page's style.
std::string color_of_text(const std::string& page, const std::string& text) {
  std::size_t at = page.find("\">" + text + "</span>");
  std::size_t open = page.rfind("<span class=\"", at);
  if (at == std::string::npos || open == std::string::npos) return "no span";
  std::size_t name = open + 13;
  std::string rule = "." + page.substr(name, at - name) + "{color:";
  std::size_t found = page.find(rule);
  if (found == std::string::npos) return "no rule for " + rule;
  std::size_t start = found + rule.size();
  return page.substr(start, page.find('}', start) - start);
}

// Each foreground of the list shows as a CGA screen shows it, the dark one
// after a 0 and the bright one after a 1: 30 is black, or dark grey when
// bright.
TEST(HtmlPageColourTest, EveryForegroundShowsInItsScreenColour) {
  const char* const kDark[] = {"#000", "#a00", "#0a0", "#a50",
                               "#00a", "#a0a", "#0aa", "#aaa"};
  const char* const kBright[] = {"#555", "#f55", "#5f5", "#ff5",
                                 "#55f", "#f5f", "#5ff", "#fff"};
  for (int sgr = 30; sgr <= 37; ++sgr) {
    SCOPED_TRACE(sgr);
    std::string code = std::to_string(sgr);
    std::string page =
        page_of("\x1B[0;" + code + "mdark\x1B[1;" + code + "mbright\x1B[0m");
    EXPECT_EQ(color_of_text(page, "dark"), kDark[sgr - 30]);
    EXPECT_EQ(color_of_text(page, "bright"), kBright[sgr - 30]);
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
                  tag.rfind("<span class=\"c", 0) == 0)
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

TEST(HtmlPageFrameTest, FragmentIsTheStyleAndTheSectionAlone) {
  std::string fragment =
      page_of("\x1B[1;33mE01\r\n", false, HtmlForm::kFragment);
  std::string page = page_of("\x1B[1;33mE01\r\n");
  EXPECT_EQ(fragment.rfind("<style>\n", 0), 0u);
  std::size_t section = fragment.find("<section ");
  ASSERT_NE(section, std::string::npos);
  EXPECT_NE(page.find(fragment.substr(section)), std::string::npos)
      << "the page's section differs from the fragment's";
  for (const char* tag : {"<html", "<head", "<body", "<meta", "<title"}) {
    EXPECT_EQ(fragment.find(tag), std::string::npos) << tag;
  }
}

}  // namespace
}  // namespace korvant
