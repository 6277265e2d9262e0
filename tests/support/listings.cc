/*
 * Builds the expected bulletins and console output for the small fixture and for longer echolists
 * that repeat its body. The fixture's bulletins are cut into header, body and closing rule, so
 * that only the body repeats, while the percentages are worked out afresh from the finished
 * echolist.
 */
#include "support/listings.h"

#include <cstdio>

#include "support/program_fixture.h"

namespace korvant::test {

std::string percentages_of(const std::string& echolist) {
  const auto size = static_cast<float>(echolist.size());
  std::string console;
  std::size_t end = echolist.find('\n', echolist.find('\n') + 1);
  for (end = echolist.find('\n', end + 1); end != std::string::npos;
       end = echolist.find('\n', end + 1)) {
    // In the 205-byte fixture the first body line ends at byte 95, and 95 / 205 gives "46".
    float ratio = static_cast<float>(end + 1) / size;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f",
                  static_cast<double>(ratio * 100.0f));
    console += std::string("\rPercent Complete: ") + text + "%";
  }
  return console;
}

const Listing& small_listing() {
  static const Listing listing{kEcholist, kAsciiBulletin, kAnsiBulletin,
                               kStandby + kProgress};
  return listing;
}

Listing repeated_listing(std::size_t repeats) {
  // A blank line's CR LF, 79 rule bytes and a last CR LF make 83; colour codes add 11.
  constexpr std::size_t kAsciiClosing = 83;
  constexpr std::size_t kAnsiClosing = 94;
  const std::string preamble = "Echolist\r\nE##/\r\n";
  std::string body = kEcholist.substr(preamble.size());
  // Left in, it would stand between the repeats; it goes back once, after the last.
  body.pop_back();  // the 0x1A
  // Each bulletin is its header, then its body, then its closing rule.
  const std::size_t ascii_header = golden_ascii_header().size();
  const std::size_t ansi_header = golden_ansi_header().size();
  std::string ascii_body = kAsciiBulletin.substr(
      ascii_header, kAsciiBulletin.size() - ascii_header - kAsciiClosing);
  std::string ansi_body = kAnsiBulletin.substr(
      ansi_header, kAnsiBulletin.size() - ansi_header - kAnsiClosing);
  Listing listing;
  listing.echolist = preamble;
  listing.ascii = golden_ascii_header();
  listing.ansi = golden_ansi_header();
  for (std::size_t i = 0; i < repeats; ++i) {
    listing.echolist += body;
    listing.ascii += ascii_body;
    listing.ansi += ansi_body;
  }
  listing.echolist += "\x1A";
  listing.ascii += kAsciiBulletin.substr(kAsciiBulletin.size() - kAsciiClosing);
  listing.ansi += kAnsiBulletin.substr(kAnsiBulletin.size() - kAnsiClosing);
  // Needs the finished echolist, since each percentage depends on the total size.
  listing.console = kStandby + percentages_of(listing.echolist);
  return listing;
}

const Listing& large_listing() {
  static const Listing listing = repeated_listing(10000);
  return listing;
}

}  // namespace korvant::test
