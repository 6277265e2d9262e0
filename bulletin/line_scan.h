// Finding where a line that lies whole in the reader's chunk ends.
#ifndef KORVANT_BULLETIN_LINE_SCAN_H_
#define KORVANT_BULLETIN_LINE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bulletin/line_piece.h"

#if defined(__SSE2__) && !defined(KORVANT_PORTABLE_LINE_SCAN)
#include <emmintrin.h>
#endif

namespace korvant {

// How the reader finds the end of a line that lies whole in its chunk.
enum class LineScan {
  kPortable,  // memchr, on every system
  kSse2,      // sixteen bytes at a time, where the build has SSE2
};

// Whether this build has the SSE2 line scan.
#if defined(__SSE2__) && !defined(KORVANT_PORTABLE_LINE_SCAN)
#define KORVANT_SSE2_LINE_SCAN 1
#else
#define KORVANT_SSE2_LINE_SCAN 0
#endif
constexpr bool kHaveSse2LineScan = KORVANT_SSE2_LINE_SCAN != 0;

// The fastest line scan this build has.
constexpr LineScan kFastestLineScan =
    kHaveSse2LineScan ? LineScan::kSse2 : LineScan::kPortable;

// Raw bytes a scan looks at: a full piece and its CR.
constexpr std::size_t kLineWindow = LinePiece::kCapacity + 1;

// Bytes that must be readable past the end of the data for the SSE2 scan,
// which reads whole 16-byte blocks; none for the portable one.
constexpr std::size_t kLineScanSlack = kHaveSse2LineScan ? 16 : 0;

// Bytes the first scan of a line looks at: an entry's 80 columns, which
// hold the end of nearly every line of an echolist.
constexpr std::size_t kScanWindow = 80;
static_assert(kScanWindow <= kLineWindow);

namespace line_scan {

// The lift that takes every byte from 0x1D up past 0x80: 0x80 - 0x1D.
constexpr std::uint64_t kLift = 0x6363636363636363u;

// Per byte of `word`, the top bit set when the byte is above 0x1C. The
// lift flags 0x1C (FS) along with ESC and the bytes below it, for a byte
// from 0x9D up carries into the next, which changes the next one's top
// bit only when that byte is 0x1C itself: FS is text to every path, so a
// line holding it may go either way, and no control byte goes unseen.
inline std::uint64_t above_control(std::uint64_t word) {
  return (word + kLift) | word;
}

inline std::uint64_t word_at(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, 8);
  return word;
}

// Per byte of `word`, the top bit set when the byte is 0x1C or below.
inline std::uint64_t control_flags(std::uint64_t word) {
  constexpr std::uint64_t kTop = 0x8080808080808080u;
  return ~above_control(word) & kTop;
}

// The first of the eight bytes at `at` that `flags` (not 0) flags, in
// memory order.
inline std::size_t first_flagged(std::uint64_t flags, const char* at) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  (void)at;
  return static_cast<std::size_t>(__builtin_ctzll(flags)) / 8;
#else
  (void)flags;
  std::size_t i = 0;
  while (static_cast<unsigned char>(at[i]) > 0x1C) ++i;
  return i;
#endif
}

}  // namespace line_scan

// Finds the first byte of 0x1C or below (CR, LF, ESC and the rarer control
// bytes together, and FS, as above_control() says) in the kScanWindow
// bytes at `start`, eight at a time: its position, or kScanWindow or more
// when there is none there. kLineWindow bytes at `start` may be read.
inline std::size_t find_control_portable(const char* start) {
  using namespace line_scan;
  constexpr std::uint64_t kTop = 0x8080808080808080u;
  constexpr std::size_t kLast = kScanWindow - 8;
  // Most lines end in the last word: the others are looked at together,
  // by the lift alone, which also flags every byte from 0x9D up. A line
  // with a flagged byte there (a control byte, or a rule's 0xC4) is looked
  // at again word by word, as far as may be read: a flagged byte need not
  // be a control byte.
  std::uint64_t before = ~std::uint64_t{0};
  for (std::size_t at = 0; at < kLast; at += 8) {
    before &= word_at(start + at) + kLift;
  }
  if ((before & kTop) == kTop) {
    std::uint64_t flags = control_flags(word_at(start + kLast));
    return flags == 0 ? kScanWindow
                      : kLast + first_flagged(flags, start + kLast);
  }
  for (std::size_t at = 0; at + 8 <= kLineWindow; at += 8) {
    std::uint64_t flags = control_flags(word_at(start + at));
    if (flags != 0) return at + first_flagged(flags, start + at);
  }
  return kLineWindow;
}

// Bytes that end the line whose first control byte is at `start + end`:
// 1 for its LF, 2 for its CR LF, 0 when it is any other (a lone CR, a
// tab), which a line taken where it lies must not hold. The byte after
// it must be readable too.
inline std::size_t plain_line_ending(const char* start, std::size_t end) {
  // Both bytes are compared at once: an echolist's lines end in CR LF.
  if (std::memcmp(start + end, "\r\n", 2) == 0) return 2;
  return start[end] == '\n' ? 1 : 0;
}

// Finds the first CR or LF in the kLineWindow bytes at `start`: its
// position, or kLineWindow or more when there is none.
using LineEndFinder = std::size_t (*)(const char* start);

#if KORVANT_SSE2_LINE_SCAN
// find_control_portable() sixteen bytes at a time. The smallest byte of
// the first 64 shows at once whether any of them is a control byte; only
// then are they looked at one block at a time.
inline std::size_t find_control_sse2(const char* start) {
  const __m128i limit = _mm_set1_epi8(0x1C);
  auto block = [start](std::size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + 16 * i));
  };
  auto controls = [limit](__m128i bytes) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, limit), bytes)));
  };
  __m128i b0 = block(0);
  __m128i b1 = block(1);
  __m128i b2 = block(2);
  __m128i b3 = block(3);
  if (controls(_mm_min_epu8(_mm_min_epu8(b0, b1), _mm_min_epu8(b2, b3))) == 0) {
    unsigned last = controls(block(4));
    return last == 0 ? kScanWindow
                     : 64 + static_cast<std::size_t>(__builtin_ctz(last));
  }
  std::uint64_t hits =
      std::uint64_t{controls(b0)} | std::uint64_t{controls(b1)} << 16 |
      std::uint64_t{controls(b2)} << 32 | std::uint64_t{controls(b3)} << 48;
  return static_cast<std::size_t>(__builtin_ctzll(hits));
}
static_assert(kScanWindow == 80, "five blocks of sixteen");
#endif

// The finder for `scan`; the portable one where the build lacks it.
LineEndFinder line_end_finder(LineScan scan);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_LINE_SCAN_H_
