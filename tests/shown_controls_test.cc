#include "bulletin/shown_controls.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bulletin/conversion.h"
#include "bulletin/html_page.h"
#include "bulletin/utf8_sink.h"
#include "support/bytes.h"
#include "support/cp437_glyphs.h"
#include "support/memory_bulletins.h"
#include "support/memory_streams.h"
#include "support/samples.h"

namespace korvant {
namespace {

using namespace korvant::test;

// Where in a list the control byte stands.
enum class Place {
  kTextLine,       // in a text line, which the fast path would take
  kAfterHighByte,  // in a text line, after a 0xC4 in the scan's last word
  kEntryName,      // in an entry's name column
  kEntryCell79,    // in the last cell that an entry keeps
  kReadBoundary,   // the first byte of a read, in a line cut across reads
};

struct PlaceCase {
  const char* name;
  Place place;
};

constexpr PlaceCase kPlaces[] = {
    {"a text line", Place::kTextLine},
    {"a text line, after a high byte", Place::kAfterHighByte},
    {"an entry's name", Place::kEntryName},
    {"an entry's cell 79", Place::kEntryCell79},
    {"a read's first byte", Place::kReadBoundary},
};

// The five outputs of one list, as korvant-update makes them.
struct Outputs {
  std::string ascii;
  std::string ansi;
  std::string utf8;
  std::string utf8_ansi;
  std::string page;
};

std::string through(ByteSink& filter, MemorySink& target,
                    const std::string& bytes) {
  EXPECT_TRUE(filter.write(bytes.data(), bytes.size()) && filter.close());
  return target.bytes;
}

Outputs convert(const std::string& list, std::size_t read_size,
                LineScan scan = kFastestLineScan) {
  MemorySource source(list, read_size);
  MemorySink console_sink;
  Console console(console_sink, false);
  MemoryBulletins bulletins;
  DosTextReader reader(source, scan);
  // No size: no percentage to keep, so the fast path takes every line it
  // may, as it does on a list of real size.
  (void)convert_echolist(console, reader, bulletins.pair(), std::nullopt);
  EXPECT_TRUE(bulletins.close());
  Outputs out{bulletins.ascii.bytes, bulletins.ansi.bytes, "", "", ""};
  MemorySink utf8_target;
  Utf8Sink utf8(utf8_target);
  out.utf8 = through(utf8, utf8_target, out.ascii);
  MemorySink utf8_ansi_target;
  Utf8Sink utf8_ansi(utf8_ansi_target);
  out.utf8_ansi = through(utf8_ansi, utf8_ansi_target, out.ansi);
  MemorySink page_target;
  HtmlPageSink page(page_target);
  out.page = through(page, page_target, out.ansi);
  return out;
}

// The list's one body line with `byte` at its place, and that line in
// each bulletin with `shown` there, written by the rules: a text line
// goes as it is, after its colour in the ANSI bulletin; an entry's ASCII
// line is its 80 cells, and its ANSI line each column in its colour.
struct Line {
  std::string list;
  std::string ascii;
  std::string ansi;
  std::size_t read_size = 65536;
};

std::string entry_in_colour(const std::string& cells) {
  return kEchoIdColour + cells.substr(0, 7) + kBlink + cells.substr(7, 1) +
         kReset + kConferenceColour + cells.substr(8, 29) + kSponsorColour +
         cells.substr(37, 18) + kNetNodeColour + cells.substr(55, 8) +
         kStatusColour + cells.substr(63, 10) + kCategoryColour +
         cells.substr(73);
}

// Lines after the one looked at, enough that the reader's chunk holds a
// whole line window past it: only then may the fast path take it.
const std::string kTail = [] {
  std::string tail;
  for (int i = 0; i < 20; ++i) tail += "filler line\r\n";
  return tail;
}();

// The tail as each bulletin holds it.
std::string tail_in(const std::string& colour) {
  std::string tail;
  for (int i = 0; i < 20; ++i) tail += colour + "filler line\n";
  return tail;
}

Line line_with(Place place, char byte, char shown) {
  Line line;
  std::string head = "Echolist\r\nE##/\r\n";
  if (place == Place::kEntryName || place == Place::kEntryCell79) {
    std::size_t cell = place == Place::kEntryName ? 20 : kEntry.size() - 1;
    std::string entry = kEntry;
    entry[cell] = byte;
    line.list = head + entry + "\r\n" + kTail;
    entry[cell] = shown;
    line.ascii = entry;
    line.ansi = entry_in_colour(entry);
    return line;
  }
  std::string before = "Text ";
  if (place == Place::kAfterHighByte) before = std::string(72, 'a') + "\xC4";
  std::string text = before + byte + "[2Jx";
  line.list = head + text + "\r\n" + kTail;
  if (place == Place::kReadBoundary) line.read_size = head.size() + 5;
  text[before.size()] = shown;
  line.ascii = text;
  line.ansi = kTextColour + text;
  return line;
}

std::string ascii_bulletin(const std::string& line,
                           const std::string& tail = tail_in("")) {
  return golden_ascii_header() +
         crlf(line + "\n" + tail + "\n" + bars(79) + "\n");
}

std::string ansi_bulletin(const std::string& line,
                          const std::string& tail = tail_in(kTextColour)) {
  return golden_ansi_header() + crlf(line + "\n" + tail + "\n" +
                                     kClosingColour + bars(79) + kReset + "\n");
}

// Every control byte that a line can hold: the C0 bytes but LF and CR,
// which end a line, and 0x1A, which ends the list; and DEL.
std::vector<unsigned char> line_controls() {
  std::vector<unsigned char> bytes;
  for (int byte = 0; byte < 0x20; ++byte) {
    if (byte != '\n' && byte != '\r' && byte != 0x1A) {
      bytes.push_back(static_cast<unsigned char>(byte));
    }
  }
  bytes.push_back(0x7F);
  return bytes;
}

bool listed(unsigned char byte) {
  for (const ShownControl& control : kShownControls) {
    if (control.byte == byte) return true;
  }
  return false;
}

TEST(ShownControlsTest, EachControlThatATerminalActsOnIsShownInEveryOutput) {
  const std::string sign = "\xE2\x96\xA0";  // U+25A0, CP437's 0xFE
  std::vector<LineScan> scans = {LineScan::kPortable};
  if (kHaveSse2LineScan) scans.push_back(LineScan::kSse2);
  for (LineScan scan : scans) {
    for (const PlaceCase& place : kPlaces) {
      for (unsigned char byte : line_controls()) {
        SCOPED_TRACE(std::string(place.name) + ", byte " +
                     visible(std::string(1, static_cast<char>(byte))) +
                     (scan == LineScan::kSse2 ? ", SSE2" : ", portable"));
        bool is_shown = listed(byte);
        EXPECT_EQ(is_shown_control(byte), is_shown);
        char shown = is_shown ? static_cast<char>(kShownControlSign)
                              : static_cast<char>(byte);
        Line line = line_with(place.place, static_cast<char>(byte), shown);
        Outputs out = convert(line.list, line.read_size, scan);
        std::string ascii = ascii_bulletin(line.ascii);
        std::string ansi = ansi_bulletin(line.ansi);
        EXPECT_EQ(visible(out.ascii), visible(ascii));
        EXPECT_EQ(visible(out.ansi), visible(ansi));
        EXPECT_EQ(out.utf8, in_utf8(ascii));
        EXPECT_EQ(out.utf8_ansi, in_utf8(ansi));
        if (is_shown) {
          EXPECT_NE(out.page.find(sign), std::string::npos) << "the page";
          EXPECT_EQ(out.page.find(static_cast<char>(byte)), std::string::npos)
              << "the page";
        }
      }
    }
  }
}

// What the hostile line becomes, byte for byte.
TEST(ShownControlsTest, AHostileLineBecomesSignsInTheAsciiBulletin) {
  const std::string hostile =
      "TEXT \x1B]0;PWNED\x07 \x1B]52;c;ZWNobyBwd25lZA==\x07 \x1B[2J "
      "\x1BP+q544e\x1B\\ \x0C \x0E \x05";
  Outputs out = convert("E##/\r\n" + hostile + "\r\n", 65536);
  EXPECT_EQ(visible(out.ascii),
            visible(ascii_bulletin("TEXT \xFE]0;PWNED\x07 "
                                   "\xFE]52;c;ZWNobyBwd25lZA==\x07 \xFE[2J "
                                   "\xFEP+q544e\xFE\\ \xFE \xFE \xFE",
                                   "")));
}

}  // namespace
}  // namespace korvant
