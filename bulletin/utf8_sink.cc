#include "bulletin/utf8_sink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "bulletin/cp437.h"
#include "bulletin/line_scan.h"

namespace korvant {

namespace {

// The eight bytes at `at` as a word whose low byte is the first, on a
// machine of either byte order.
std::uint64_t word_in_memory_order(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// The place of the lowest set bit of `bits` (not 0).
std::size_t lowest_bit(std::uint32_t bits) {
  return static_cast<std::size_t>(__builtin_ctz(bits));
}

#if !KORVANT_SSE2_LINE_SCAN
constexpr std::uint64_t kTop = 0x8080808080808080u;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;

// The top bit of each byte of `word` that is not printable ASCII: below
// 0x20, 0x7F, or above. Adding 0x60 to the low seven bits carries a byte
// from 0x20 up into its top bit; adding 0x01 carries only 0x7F.
std::uint64_t odd_bytes(std::uint64_t word) {
  std::uint64_t low = word & kLow7;
  std::uint64_t below_20 = ~(low + 0x6060606060606060u) & kTop;
  std::uint64_t is_7f = (low + 0x0101010101010101u) & kTop;
  return (word & kTop) | below_20 | is_7f;
}

#endif

// One bit per byte of the sixteen at `at`, in memory order from bit 0,
// set for each byte that is not printable ASCII. With SSE2, one compare
// below 0x20 (a signed one, which takes the high bytes too) and one for
// 0x7F; else two words' top bits, gathered by a multiply.
std::uint32_t odd_bytes_of_16(const char* at) {
#if KORVANT_SSE2_LINE_SCAN
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i odd = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(odd));
#else
  auto gather = [](std::uint64_t top) {
    return static_cast<std::uint32_t>(((top >> 7) * 0x0102040810204080u) >> 56);
  };
  return gather(odd_bytes(word_in_memory_order(at))) |
         gather(odd_bytes(word_in_memory_order(at + 8))) << 8;
#endif
}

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
  std::uint64_t word = word_in_memory_order(at);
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
    char* out = encoded_.get();
    std::size_t i = 0;
    while (block - i >= 16) {
      std::uint32_t odd = odd_bytes_of_16(data + i);
      while (odd != 0 &&
             own[static_cast<unsigned char>(data[i + lowest_bit(odd)])]) {
        odd &= odd - 1;
      }
      std::memcpy(out, data + i, 16);
      if (odd == 0) {
        out += 16;
        i += 16;
        continue;
      }
      std::size_t plain = lowest_bit(odd);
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
