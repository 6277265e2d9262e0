/*
 * Holds the fixed text that opens and closes the bulletins, and writes it to a BulletinPair. The
 * header is spelled out once, with colour sequences between its texts, and the plain header is
 * derived from it by removing those sequences. Each version is built on first use and then kept
 * for the life of the process, so later calls only hand out references. Asking for the plain
 * header first therefore builds the coloured one too. The closing rule is simpler and is spelled
 * separately for each bulletin.
 */
#include "bulletin/bulletin_templates.h"

#include <initializer_list>
#include <string_view>

#include "bulletin/sgr.h"

namespace korvant {
namespace {

// n box-drawing horizontals (0xC4) in a row.
std::string bar(std::size_t n) { return std::string(n, '\xC4'); }

// One header line, put together from its texts and colour sequences.
std::string line(std::initializer_list<std::string_view> pieces) {
  // The pieces are only views, some of them into temporaries such as the result of bar(75). Those
  // temporaries live until the call to line() is over, so the text must be copied into an owning
  // string here and no view may be kept.
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// The ANSI header is the master copy; the ASCII header is the same text with
// every colour sequence taken out. "Catagory", "Folowing", "Circlulation" and
// "HUMMOR" are the bulletins' own spellings, exactly as callers know them:
// do not correct them.
HeaderLines make_ansi_header() {
  // Entries are written in this order, and one entry can span several screen lines: the first
  // starts with a blank line. Widths count visible characters only, as colour sequences take no
  // column. In the title box, the texts between the sides are 66 and 9 characters, which equals
  // the bar(75) above and below, so each row is 78 columns with the leading space and both sides.
  // Changing the title means adjusting its padding to keep the right side in line. The bars of the
  // last entry, with the single spaces between them, come to 77 columns.
  return HeaderLines{
      line({"\n", sgr::kTitleBox, " \xDA", bar(75), "\xBF\n"}),
      line(
          {" \xB3", sgr::kTitle,
           "         Listing of GT Network International Echomail Conferences ",
           "         ", sgr::kTitleBoxEnd, "\xB3\n"}),
      line({sgr::kTitleBoxEnd, " \xC0", bar(75), "\xD9\n\n"}),
      line({sgr::kLegendHeading, "  Echolist Legend:\n\n"}),
      line({sgr::kLegendIntro,
            "     Echo Status Changes Are Noted In The STATUS Column With ",
            "These Codes:\n\n"}),
      line({sgr::kLegendCode, "   RE# = ", sgr::kLegendMeaning, "ReNumbered  ",
            sgr::kLegendCode, "DRP = ", sgr::kLegendMeaning, "Drop/Inact ",
            sgr::kLegendCode, "NEW = New echo    ", sgr::kLegendCode,
            "SPR = ", sgr::kLegendMeaning, "New Sponsor\n"}),
      line({sgr::kLegendCode, "   RET = ", sgr::kLegendMeaning, "Retired     ",
            sgr::kLegendCode, "PND = ", sgr::kLegendMeaning, "Pending    ",
            sgr::kLegendCode, "NE# = New number  ", sgr::kLegendCode,
            "NAM = ", sgr::kLegendMeaning, "New Name\n"}),
      line({sgr::kLegendCode, "   REV = ", sgr::kLegendMeaning, "Revived     ",
            sgr::kLegendCode, "DWN = ", sgr::kLegendMeaning, "Temp Down  ",
            sgr::kLegendCode, "BRD = New Bridge  ", sgr::kLegendCode,
            "CAT = ", sgr::kLegendMeaning, "New Category\n\n"}),
      line({sgr::kLegendIntro,
            "     The Echo Catagory Are Noted In The CAT Column With These ",
            "Codes:\n\n"}),
      line({sgr::kLegendCode, " ANS ", sgr::kLegendMeaning,
            "ANSI/GRAPHICS         ", sgr::kLegendCode, "GTS ",
            sgr::kLegendMeaning, "GT SUPPORT         ", sgr::kLegendCode,
            "PGM ", sgr::kLegendMeaning, "PROGRAMMING\n"}),
      line({sgr::kLegendCode, " BUS ", sgr::kLegendMeaning,
            "BUSINESS/JOBS/4SALE   ", sgr::kLegendCode, "GTU ",
            sgr::kLegendMeaning, "GT UTILITIES       ", sgr::kLegendCode,
            "PHI ", sgr::kLegendMeaning, "PHILOSOPHY\n"}),
      line({sgr::kLegendCode, " CHT ", sgr::kLegendMeaning,
            "CHAT/CONVERSATION     ", sgr::kLegendCode, "HOB ",
            sgr::kLegendMeaning, "HOBBIES            ", sgr::kLegendCode,
            "POL ", sgr::kLegendMeaning, "CURRENT EVENTS/POLITICS\n"}),
      line({sgr::kLegendCode, " CIN ", sgr::kLegendMeaning,
            "CATHOLIC INFONET      ", sgr::kLegendCode, "HOM ",
            sgr::kLegendMeaning, "HOME               ", sgr::kLegendCode,
            "SCI ", sgr::kLegendMeaning, "SCIENCE/TECHNOLOGY\n"}),
      line({sgr::kLegendCode, " CRS ", sgr::kLegendMeaning,
            "CHRISTIAN SERIES      ", sgr::kLegendCode, "HTH ",
            sgr::kLegendMeaning, "HEALTH/MEDICINE    ", sgr::kLegendCode,
            "SFF ", sgr::kLegendMeaning, "SCIENCE FICTION/FANTASY\n"}),
      line({" ", sgr::kLegendCode, "EDU ", sgr::kLegendMeaning,
            "EDUCATION             ", sgr::kLegendCode, "HUM ",
            sgr::kLegendMeaning, "HUMMOR             ", sgr::kLegendCode,
            "SOC ", sgr::kLegendMeaning, "SOCIAL CLUB/NIGHT LIFE\n"}),
      line({" ", sgr::kLegendCode, "FAM ", sgr::kLegendMeaning,
            "FAMILY/SOCIAL         ", sgr::kLegendCode, "HWS ",
            sgr::kLegendMeaning, "HARDWARE SUPPORT   ", sgr::kLegendCode,
            "SPT ", sgr::kLegendMeaning, "SPORTS\n"}),
      line({" ", sgr::kLegendCode, "FAO ", sgr::kLegendMeaning,
            "FOR ADULTS ONLY!      ", sgr::kLegendCode, "KES ",
            sgr::kLegendMeaning, "KESHERNET JEWISH   ", sgr::kLegendCode,
            "SUP ", sgr::kLegendMeaning, "PERSONAL SUPPORT\n"}),
      line({" ", sgr::kLegendCode, "GAM ", sgr::kLegendMeaning,
            "GAMES                 ", sgr::kLegendCode, "LFE ",
            sgr::kLegendMeaning, "LAW/FIRE/DISASTER  ", sgr::kLegendCode,
            "SWS ", sgr::kLegendMeaning, "SOFTWARE SUPPORT\n"}),
      line({" ", sgr::kLegendCode, "GEN ", sgr::kLegendMeaning,
            "GENEALOGY             ", sgr::kLegendCode, "LIF ",
            sgr::kLegendMeaning, "LIFE AND LEISURE   ", sgr::kLegendCode,
            "TRN ", sgr::kLegendMeaning, "AUTO/TRUCK/PLANE/BIKE\n"}),
      line({" ", sgr::kLegendCode, "GTB ", sgr::kLegendMeaning,
            "GT BETA TESTS         ", sgr::kLegendCode, "MIL ",
            sgr::kLegendMeaning, "MILITARY           ", sgr::kLegendCode,
            "TRV ", sgr::kLegendMeaning, "TRAVEL\n"}),
      line({" ", sgr::kLegendCode, "GTN ", sgr::kLegendMeaning,
            "GT NETWORK            ", sgr::kLegendCode, "NEW ",
            sgr::kLegendMeaning, "NEW UNCLASSIFIED   ", sgr::kLegendCode,
            "USE ", sgr::kLegendMeaning, "SOFTWARE USERS SUPPORT\n"}),
      line({" ", sgr::kLegendCode, "GTR ", sgr::kLegendMeaning,
            "GT REGIONAL           ", sgr::kLegendCode, "ORE ",
            sgr::kLegendMeaning, "OTHER RELIGIONS    ", sgr::kLegendCode,
            "XAN ", sgr::kLegendMeaning, "CHRISTIAN RELIGION\n"}),
      line({"                           ", sgr::kLegendCode, "RAD ",
            sgr::kLegendMeaning, "RADIO/ELECTRONICS\n\n"}),
      line({sgr::kLegendIntro,
            "   Special Requirements Are Listed Folowing The ECHO ID With ",
            "These Codes:\n\n"}),
      line({"        ", sgr::kLegendCode, "a = ", sgr::kLegendMeaning,
            "Adult     ", sgr::kLegendCode, "g = ", sgr::kLegendMeaning,
            "Sysop        ", sgr::kLegendCode, "c = ", sgr::kLegendMeaning,
            "Controlled Circlulation\n"}),
      line({"        ", sgr::kLegendCode, "R = ", sgr::kLegendMeaning,
            "Retired   ", sgr::kLegendCode, "f = ", sgr::kLegendMeaning,
            "Files        ", sgr::kLegendCode, "* = ", sgr::kLegendMeaning,
            "Official Network Conference\n"}),
      line({"        ", sgr::kLegendCode, "p = ", sgr::kLegendMeaning,
            "Private   ", sgr::kLegendCode, "e = ", sgr::kLegendMeaning,
            "Encrypted    ", sgr::kLegendCode, "s = ", sgr::kLegendMeaning,
            "Special Restrictions\n\n"}),
      line({sgr::kColumnHeader,
            " Echo #  Echo Conference Name/Subject      Sponsor      Net/Nod  ",
            "Status   CAT\n"}),
      line({sgr::kColumnRule, bar(8), " ", bar(28), " ", bar(17), " ", bar(7),
            " ", bar(9), " ", bar(3), "\n"}),
  };
}

// Removes every "ESC [ ... m" sequence from `line`.
std::string strip_color(const std::string& line) {
  // For example, ESC "[1m" followed by "NEW" and a line feed comes out as "NEW" and the line feed.
  // The result can't be longer than the input, so one reservation is enough.
  std::string plain;
  plain.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1B') {
      // The first 'm' after the ESC is taken as the end of the sequence. That holds for colour
      // sequences, whose parameters are digits and semicolons, but a sequence ending in another
      // letter would take the text up to the next 'm' with it.
      i = line.find('m', i);
      // Without an 'm' the rest of the line is dropped. Leaving the loop is essential: npos is the
      // largest std::size_t, so the loop's ++i would wrap it to 0 and start the line again without
      // end.
      if (i == std::string::npos) break;
      // Here i stands on the 'm', and the loop's own ++i steps past it.
      continue;
    }
    plain += line[i];
  }
  return plain;
}

// Keeps the two headers alike: a wording change in make_ansi_header reaches the plain bulletin
// without a second edit. Line k of one is line k of the other.
HeaderLines make_ascii_header() {
  HeaderLines plain;
  // Uses the kept copy instead of building another. This runs while ascii_header_lines is setting
  // up its own static, which is fine as long as building the ANSI header never asks for the ASCII
  // one.
  const HeaderLines& colored = ansi_header_lines();
  for (std::size_t k = 0; k < kHeaderLineCount; ++k) {
    plain[k] = strip_color(colored[k]);
  }
  return plain;
}

// In characters, without the colour sequences, and shared by both bulletins. It fills all but the
// last column of an 80-column screen.
constexpr std::size_t kClosingRuleWidth = 79;

}  // namespace

// The static is initialised once, on the first call, even if several threads make that call
// together. The reference stays valid until the statics are destroyed at exit.
const HeaderLines& ansi_header_lines() {
  static const HeaderLines lines = make_ansi_header();
  return lines;
}

const HeaderLines& ascii_header_lines() {
  static const HeaderLines lines = make_ascii_header();
  return lines;
}

// Writes the whole header to each open bulletin. An absent bulletin would drop the text anyway,
// but the checks also avoid building it: with only the ANSI bulletin open, the ASCII header is
// never made. No result is returned, so a refused write shows only through the pair's ascii_failed
// and ansi_failed.
void write_bulletin_header(BulletinPair& pair) {
  if (pair.has_ascii()) {
    for (const std::string& line : ascii_header_lines()) pair.write_ascii(line);
  }
  if (pair.has_ansi()) {
    for (const std::string& line : ansi_header_lines()) pair.write_ansi(line);
  }
}

// Needs no check for absent bulletins, because their writer drops the bytes.
void write_closing_rule(BulletinPair& pair) {
  // Not derived from the ANSI text as the header is, so a change to one rule must be made to the
  // other as well. This one is 81 characters: a line feed, 79 bars and a line feed.
  static const std::string ascii = "\n" + bar(kClosingRuleWidth) + "\n";
  // The reset comes after the bars so that the rule's colour doesn't carry over to whatever the
  // caller's screen shows next.
  static const std::string ansi = "\n" + std::string(sgr::kClosingRule) +
                                  bar(kClosingRuleWidth) +
                                  std::string(sgr::kReset) + "\n";
  pair.write_ascii(ascii);
  pair.write_ansi(ansi);
}

}  // namespace korvant
