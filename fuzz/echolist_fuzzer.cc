// Feeds arbitrary bytes as an echolist through the whole conversion into
// in-memory bulletins, and checks what must hold for every input.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/bulletin_templates.h"
#include "bulletin/conversion.h"
#include "bulletin/html_page.h"
#include "bulletin/shown_controls.h"
#include "bulletin/utf8_sink.h"
#include "console/console.h"
#include "support/bytes.h"
#include "support/cp437_glyphs.h"
#include "support/memory_bulletins.h"
#include "support/memory_streams.h"

namespace {

using korvant::HeaderLines;

[[noreturn]] void fail(const char* what) {
  (void)std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

std::string header_on_disk(const HeaderLines& lines) {
  return korvant::test::crlf(korvant::test::joined(lines));
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.substr(text.size() - suffix.size()) == suffix;
}

bool every_lf_has_its_cr(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

void check_bulletin(const std::string& bulletin, const std::string& header,
                    const std::string& closing) {
  if (!starts_with(bulletin, header)) fail("bulletin starts with its header");
  if (!ends_with(bulletin, closing)) fail("bulletin ends with closing rule");
  if (bulletin.size() < header.size() + closing.size()) fail("overlap");
  if (!every_lf_has_its_cr(bulletin)) fail("LF without CR");
}

// True when `text` is well-formed UTF-8 of characters below U+10000.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
    if (lead >= 0x80 && lead < 0xC2) return false;
    if (lead >= 0xF0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

std::string run_through(korvant::ByteSink& filter,
                        korvant::test::MemorySink& target,
                        const std::string& bytes) {
  if (!filter.write(bytes.data(), bytes.size()) || !filter.close()) {
    fail("memory never refuses bytes");
  }
  return target.bytes;
}

// True when `text` holds a byte of kShownControls, ESC among them.
bool holds_a_shown_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char byte) {
    return korvant::is_shown_control(static_cast<unsigned char>(byte));
  });
}

// True when each ESC of `bulletin` begins a colour sequence, ESC [, digits
// and semicolons, m, as the bulletin's own are, and no other shown
// control is there.
bool only_own_sequences(std::string_view bulletin) {
  for (std::size_t at = 0; at < bulletin.size(); ++at) {
    auto byte = static_cast<unsigned char>(bulletin[at]);
    if (byte != 0x1B) {
      if (korvant::is_shown_control(byte)) return false;
      continue;
    }
    std::size_t end = at + 1;
    if (end >= bulletin.size() || bulletin[end] != '[') return false;
    ++end;
    while (end < bulletin.size() &&
           (std::isdigit(static_cast<unsigned char>(bulletin[end])) != 0 ||
            bulletin[end] == ';')) {
      ++end;
    }
    if (end >= bulletin.size() || bulletin[end] != 'm') return false;
    at = end;
  }
  return true;
}

// The UTF-8 bulletins and the page of one conversion's bulletins.
void check_modern_outputs(const std::string& ascii, const std::string& ansi) {
  for (const std::string* bulletin : {&ascii, &ansi}) {
    korvant::test::MemorySink target;
    korvant::Utf8Sink utf8(target);
    std::string encoded = run_through(utf8, target, *bulletin);
    if (!is_utf8(encoded)) fail("a UTF-8 bulletin is UTF-8");
    if (encoded != korvant::test::in_utf8(*bulletin)) {
      fail("a UTF-8 bulletin holds each byte's character, by the table");
    }
  }
  korvant::test::MemorySink target;
  korvant::HtmlPageSink page(target);
  std::string html = run_through(page, target, ansi);
  if (!is_utf8(html)) fail("the page is UTF-8");
  if (html.find('\x1B') != std::string::npos) fail("the page holds no ESC");
  std::size_t open = html.find("<pre>");
  std::size_t close = html.find("</pre>");
  if (open == std::string::npos || close != html.rfind("</pre>") ||
      html.find("<pre>", open + 1) != std::string::npos) {
    fail("every byte stays inside the page's one <pre>");
  }
  for (std::size_t at = html.find('<', open + 5); at < close;
       at = html.find('<', at + 1)) {
    std::string_view tag(html.data() + at,
                         std::min<std::size_t>(26, close - at));
    if (!starts_with(tag, "</span>") && !starts_with(tag, "<span class=\"kv") &&
        !starts_with(tag, "<span aria-hidden=\"true\">")) {
      fail("inside the <pre>, only the page's own spans are markup");
    }
  }
}

// What one conversion of `input`, handed out `chunk` bytes a read, gives.
struct Converted {
  std::string ascii;
  std::string ansi;
  std::string console;
};

Converted convert(const std::string& input, std::size_t chunk) {
  korvant::test::MemorySource source(input, chunk);
  korvant::test::MemorySink console_sink;
  korvant::Console console(console_sink, true);
  korvant::test::MemoryBulletins bulletins;
  korvant::DosTextReader reader(source);
  std::optional<std::uint64_t> measured;
  if (!input.empty()) measured = input.size();
  (void)korvant::convert_echolist(console, reader, bulletins.pair(), measured);
  (void)bulletins.close();
  console.finish();
  return Converted{bulletins.ascii.bytes, bulletins.ansi.bytes,
                   console_sink.bytes};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  korvant::test::MemorySource source(input, 4096);
  korvant::test::MemorySink console_sink;
  korvant::Console console(console_sink, true);
  korvant::test::MemoryBulletins bulletins;
  korvant::DosTextReader reader(source);
  std::optional<std::uint64_t> measured;
  if (size > 0) measured = size;

  if (korvant::convert_echolist(console, reader, bulletins.pair(), measured)
          .outcome != korvant::ConversionOutcome::kDone) {
    fail("an in-memory conversion always completes");
  }
  if (!bulletins.close()) fail("memory never refuses bytes");
  console.finish();

  static const std::string ascii_header =
      header_on_disk(korvant::ascii_header_lines());
  static const std::string ansi_header =
      header_on_disk(korvant::ansi_header_lines());
  static const std::string ascii_closing =
      korvant::test::crlf("\n" + std::string(79, '\xC4') + "\n");
  static const std::string ansi_closing = korvant::test::crlf(
      "\n\x1B[1;34m" + std::string(79, '\xC4') + "\x1B[0m\n");
  check_bulletin(bulletins.ascii.bytes, ascii_header, ascii_closing);
  check_bulletin(bulletins.ansi.bytes, ansi_header, ansi_closing);
  if (holds_a_shown_control(bulletins.ascii.bytes)) {
    fail("the ASCII bulletin holds no ESC, nor any control that is shown");
  }
  if (!only_own_sequences(bulletins.ansi.bytes)) {
    fail(
        "the ANSI bulletin's only ESCs begin its own colour sequences, and "
        "it holds no other control that is shown");
  }
  if (reader.position() > size) fail("read past the end");
  // Fewer bytes a read than a line window: every line goes the careful
  // way, which must give what the fast path gave.
  Converted careful = convert(input, 100);
  if (careful.ascii != bulletins.ascii.bytes ||
      careful.ansi != bulletins.ansi.bytes ||
      careful.console != console_sink.bytes) {
    fail("the fast path and the careful one give the same bytes");
  }
  check_modern_outputs(bulletins.ascii.bytes, bulletins.ansi.bytes);
  return 0;
}
