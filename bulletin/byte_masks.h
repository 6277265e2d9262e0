// Sixteen bytes at a time: one bit per byte, in memory order from bit 0,
// for the bytes of a class. The fast paths of the UTF-8 files and the web
// page use them to take runs of ordinary bytes whole. With SSE2 where the
// build has it (as the line scan), else with two words' top bits,
// gathered by a multiply.
#ifndef KORVANT_BULLETIN_BYTE_MASKS_H_
#define KORVANT_BULLETIN_BYTE_MASKS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bulletin/line_scan.h"

namespace korvant::byte_masks {

#if !KORVANT_SSE2_LINE_SCAN
constexpr std::uint64_t kTop = 0x8080808080808080u;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kOnes = 0x0101010101010101u;

// The eight bytes at `at` as a word whose low byte is the first, on a
// machine of either byte order.
inline std::uint64_t word_in_memory_order(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// The top bit of each byte of `word` whose low seven bits are below 0x20:
// adding 0x60 carries every other byte into its top bit.
inline std::uint64_t low_below_space(std::uint64_t word) {
  return ~((word & kLow7) + 0x6060606060606060u) & kTop;
}

// The top bit of each byte of `word` that equals `byte`.
inline std::uint64_t equal_to(std::uint64_t word, unsigned char byte) {
  std::uint64_t differs = word ^ (kOnes * byte);
  return ~(((differs & kLow7) + kLow7) | differs) & kTop;
}

// The eight top bits of `top` as the low eight bits, first byte lowest.
inline std::uint32_t gathered(std::uint64_t top) {
  return static_cast<std::uint32_t>(((top >> 7) * 0x0102040810204080u) >> 56);
}

template <typename Flags>
std::uint32_t of_16(const char* at, Flags flags) {
  return gathered(flags(word_in_memory_order(at))) |
         gathered(flags(word_in_memory_order(at + 8))) << 8;
}
#else
inline __m128i load_16(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline std::uint32_t bits(__m128i flags) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(flags));
}
#endif

// The bytes below 0x20, the controls and ESC.
inline std::uint32_t controls_16(const char* at) {
#if KORVANT_SSE2_LINE_SCAN
  __m128i bytes = load_16(at);
  return bits(_mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes));
#else
  return of_16(at, [](std::uint64_t word) {
    return low_below_space(word) & ~word & kTop;
  });
#endif
}

#if KORVANT_SSE2_LINE_SCAN
// Adding 1 makes 0x7F and every high byte negative, and 0xFF 0: one
// signed compare below 0x21 then takes them with the bytes below 0x20.
inline __m128i not_printable(__m128i bytes) {
  return _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)),
                        _mm_set1_epi8(0x21));
}
#endif

// The bytes that are not printable ASCII: below 0x20, 0x7F and above.
inline std::uint32_t not_printable_16(const char* at) {
#if KORVANT_SSE2_LINE_SCAN
  return bits(not_printable(load_16(at)));
#else
  return of_16(at, [](std::uint64_t word) {
    return (word & kTop) | low_below_space(word) |
           (((word & kLow7) + kOnes) & kTop);
  });
#endif
}

// The bytes that HTML text cannot hold as they are, or that are not
// printable ASCII: " & ' (0x22, 0x26, 0x27), < > (0x3C, 0x3E, one bit
// apart). With SSE2, # (0x23) too, which HTML holds as it is: " # & '
// differ from 0x27 in two bits only, and one compare takes all four.
inline std::uint32_t not_html_text_16(const char* at) {
#if KORVANT_SSE2_LINE_SCAN
  __m128i bytes = load_16(at);
  __m128i quotes = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x05)),
                                  _mm_set1_epi8(0x27));
  __m128i angles = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x02)),
                                  _mm_set1_epi8(0x3E));
  return bits(_mm_or_si128(_mm_or_si128(quotes, angles), not_printable(bytes)));
#else
  return not_printable_16(at) | of_16(at, [](std::uint64_t word) {
           return equal_to(word | kOnes, 0x27) |
                  equal_to(word | (kOnes * 2), 0x3E) | equal_to(word, 0x22);
         });
#endif
}

// The bytes equal to `byte`.
inline std::uint32_t equal_16(const char* at, char byte) {
#if KORVANT_SSE2_LINE_SCAN
  return bits(_mm_cmpeq_epi8(load_16(at), _mm_set1_epi8(byte)));
#else
  return of_16(at, [byte](std::uint64_t word) {
    return equal_to(word, static_cast<unsigned char>(byte));
  });
#endif
}

// The places where the sixteen bytes at `a` equal those at `b`.
inline std::uint32_t equal_pairs_16(const unsigned char* a,
                                    const unsigned char* b) {
  const char* left = reinterpret_cast<const char*>(a);
  const char* right = reinterpret_cast<const char*>(b);
#if KORVANT_SSE2_LINE_SCAN
  return bits(_mm_cmpeq_epi8(load_16(left), load_16(right)));
#else
  auto equal = [](std::uint64_t x, std::uint64_t y) {
    std::uint64_t differs = x ^ y;
    return ~(((differs & kLow7) + kLow7) | differs) & kTop;
  };
  return gathered(
             equal(word_in_memory_order(left), word_in_memory_order(right))) |
         gathered(equal(word_in_memory_order(left + 8),
                        word_in_memory_order(right + 8)))
             << 8;
#endif
}

// The bytes whose lowest bit is set.
inline std::uint32_t odd_numbers_16(const unsigned char* at) {
  const char* bytes = reinterpret_cast<const char*>(at);
#if KORVANT_SSE2_LINE_SCAN
  return bits(_mm_slli_epi16(load_16(bytes), 7));
#else
  return of_16(bytes, [](std::uint64_t word) { return (word << 7) & kTop; });
#endif
}

// The place of the lowest set bit of `bits` (not 0).
inline std::size_t lowest(std::uint32_t bits) {
  return static_cast<std::size_t>(__builtin_ctz(bits));
}

}  // namespace korvant::byte_masks

#endif  // KORVANT_BULLETIN_BYTE_MASKS_H_
