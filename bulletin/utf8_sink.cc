#include "bulletin/utf8_sink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bulletin/cp437.h"

namespace korvant {

namespace {

// True when none of the 8 bytes of `word` is below 0x20 or above 0x7E:
// each is its own character. Adding 0x60 carries a byte from 0x20 up
// into its top bit; adding 0x01 carries 0x7F and up.
bool all_printable_ascii(std::uint64_t word) {
  constexpr std::uint64_t kTop = 0x8080808080808080u;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  std::uint64_t low = word & kLow7;
  bool printable = ((low + 0x6060606060606060u) & kTop) == kTop;
  bool below_7f = (((low + 0x0101010101010101u) | word) & kTop) == 0;
  return printable && below_7f;
}

}  // namespace

// Eight ASCII bytes at a time where they are their own characters; any
// other byte is moved as its whole 4-byte entry, the next one starting
// where its own bytes end.
bool Utf8Sink::write(const char* data, std::size_t size) {
  while (size > 0) {
    std::size_t block = std::min(size, kBlock);
    char* out = encoded_.get();
    std::size_t i = 0;
    while (i < block) {
      std::uint64_t word = 0;
      if (block - i >= 8) std::memcpy(&word, data + i, 8);
      if (block - i >= 8 && all_printable_ascii(word)) {
        std::memcpy(out, data + i, 8);
        out += 8;
        i += 8;
        continue;
      }
      const Utf8Glyph& glyph = cp437_utf8(static_cast<unsigned char>(data[i]));
      std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
      out += glyph.size;
      ++i;
    }
    if (!target_.write(encoded_.get(),
                       static_cast<std::size_t>(out - encoded_.get()))) {
      return false;
    }
    data += block;
    size -= block;
  }
  return true;
}

}  // namespace korvant
