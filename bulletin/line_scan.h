// Finding where a line that lies whole in the reader's chunk ends.
#ifndef KORVANT_BULLETIN_LINE_SCAN_H_
#define KORVANT_BULLETIN_LINE_SCAN_H_

#include <cstddef>

#include "bulletin/line_piece.h"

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

// Finds the first CR or LF in the kLineWindow bytes at `start`: its
// position, or kLineWindow or more when there is none.
using LineEndFinder = std::size_t (*)(const char* start);

// The finder for `scan`; the portable one where the build lacks it.
LineEndFinder line_end_finder(LineScan scan);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_LINE_SCAN_H_
