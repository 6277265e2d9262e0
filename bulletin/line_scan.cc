#include "bulletin/line_scan.h"

#include <cstring>

namespace korvant {
namespace {

std::size_t find_line_end_portable(const char* start) {
  const void* lf = std::memchr(start, '\n', kLineWindow);
  std::size_t end =
      lf != nullptr
          ? static_cast<std::size_t>(static_cast<const char*>(lf) - start)
          : kLineWindow;
  const void* cr = std::memchr(start, '\r', end);
  return cr != nullptr
             ? static_cast<std::size_t>(static_cast<const char*>(cr) - start)
             : end;
}

#if KORVANT_SSE2_LINE_SCAN
// Reads up to 15 bytes past the window: kLineScanSlack covers them.
std::size_t find_line_end_sse2(const char* start) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (std::size_t offset = 0; offset < kLineWindow; offset += 16) {
    __m128i block =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + offset));
    int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr)));
    if (hits != 0) {
      return offset + static_cast<std::size_t>(
                          __builtin_ctz(static_cast<unsigned>(hits)));
    }
  }
  return kLineWindow;
}
#endif

}  // namespace

LineEndFinder line_end_finder(LineScan scan) {
#if KORVANT_SSE2_LINE_SCAN
  if (scan == LineScan::kSse2) return find_line_end_sse2;
#else
  (void)scan;
#endif
  return find_line_end_portable;
}

}  // namespace korvant
