#include "console/shown_text.h"

namespace korvant {
namespace {

void put_escape(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// The length of the whole UTF-8 character at `at`, or 0 for none. Over-long
// forms and surrogates are no characters.
std::size_t character_length(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[at + i]);
  };
  unsigned char lead = byte(0);
  std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                       : lead >= 0xE0                 ? 3
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                                                      : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
      (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string shown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[at++];
      continue;
    }
    std::size_t length = byte >= 0x80 ? character_length(text, at) : 0;
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    bool c1 = length == 2 && byte == 0xC2 &&
              static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    if (length == 0 || c1) {
      for (std::size_t i = 0; i < (c1 ? 2 : 1); ++i) {
        put_escape(out, static_cast<unsigned char>(text[at + i]));
      }
      at += c1 ? 2 : 1;
      continue;
    }
    out.append(text, at, length);
    at += length;
  }
  return out;
}

}  // namespace korvant
