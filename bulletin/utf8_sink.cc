#include "bulletin/utf8_sink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "bulletin/byte_masks.h"
#include "bulletin/cp437.h"

namespace korvant {

namespace {

// True for a byte whose character is the byte itself: printable ASCII,
// and the controls that a terminal acts on.
std::array<bool, 256> own_bytes() {
  std::array<bool, 256> own{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    own[byte] =
        cp437_utf8(static_cast<unsigned char>(byte)).size == 1 &&
        static_cast<unsigned char>(
            cp437_utf8(static_cast<unsigned char>(byte)).bytes[0]) == byte;
  }
  return own;
}

// Moves the whole 4-byte table entry of `byte` to `out`; where its own
// bytes end.
char* put_glyph(char* out, char byte) {
  const Utf8Glyph& glyph = cp437_utf8(static_cast<unsigned char>(byte));
  std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
  return out + glyph.size;
}

// Puts the eight bytes at `at` one at a time, each as its whole 4-byte
// table entry, the next one starting where its own bytes end; eight equal
// bytes, as in a rule, as eight copies of one entry.
char* put_word(char* out, const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, 8);
  if (word != (word & 0xFF) * 0x0101010101010101u) {
    for (std::size_t i = 0; i < 8; ++i) out = put_glyph(out, at[i]);
    return out;
  }
  const Utf8Glyph& glyph = cp437_utf8(static_cast<unsigned char>(at[0]));
  for (std::size_t i = 0; i < 8; ++i, out += glyph.size) {
    std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
  }
  return out;
}

}  // namespace

// Sixteen bytes at a time where each is its own character, with one copy;
// else the bytes before the first that is not go with the same copy, and
// the rest of that one's word one at a time. A rule of box-drawing bytes
// thus goes a word at a time too.
bool Utf8Sink::write(const char* data, std::size_t size) {
  static const std::array<bool, 256> own = own_bytes();
  while (size > 0) {
    std::size_t block = std::min(size, kBlock);
    char* out = encoded_.get() + used_;
    std::size_t i = 0;
    while (block - i >= 16) {
      std::uint32_t odd = byte_masks::not_printable_16(data + i);
      while (
          odd != 0 &&
          own[static_cast<unsigned char>(data[i + byte_masks::lowest(odd)])]) {
        odd &= odd - 1;
      }
      std::memcpy(out, data + i, 16);
      if (odd == 0) {
        out += 16;
        i += 16;
        continue;
      }
      std::size_t plain = byte_masks::lowest(odd);
      std::size_t word = plain & ~std::size_t{7};
      out += plain;
      if (plain == word) {
        out = put_word(out, data + i + word);
      } else {
        for (std::size_t at = i + plain; at < i + word + 8; ++at) {
          out = put_glyph(out, data[at]);
        }
      }
      i += word + 8;
    }
    for (; i < block; ++i) out = put_glyph(out, data[i]);
    used_ = static_cast<std::size_t>(out - encoded_.get());
    if (used_ >= kSend && !send()) return false;
    data += block;
    size -= block;
  }
  return true;
}

bool Utf8Sink::send() {
  bool sent = used_ == 0 || target_.write(encoded_.get(), used_);
  used_ = 0;
  return sent;
}

bool Utf8Sink::close() {
  bool sent = send();
  return target_.close() && sent;
}

}  // namespace korvant
