// One piece of an echolist line, as the reader hands it to the conversion.
#ifndef KORVANT_BULLETIN_LINE_PIECE_H_
#define KORVANT_BULLETIN_LINE_PIECE_H_

#include <cstddef>
#include <string_view>

namespace korvant {

// One piece of an echolist line as the reader gives it, valid until the
// next read: its bytes before the LF, and whether the LF ended it. At least
// kReadable bytes may be read at `data`, past the piece's own too, so that
// an entry's 80 columns can be copied with one fixed-size move.
struct LinePiece {
  // Longest piece: a longer line comes in several pieces, its LF included
  // in the last one when it fits.
  static constexpr std::size_t kCapacity = 148;
  // Bytes that may always be read at `data`.
  static constexpr std::size_t kReadable = 80;

  const char* data = nullptr;  // the piece's first byte
  std::size_t size = 0;        // bytes before the LF
  bool lf = false;             // the piece ends with its line's LF
  // The reader's scan found no control byte before the LF: no byte of
  // 0x1C or below, ESC among them.
  bool plain = false;

  // The piece's bytes before the LF.
  std::string_view text() const { return std::string_view(data, size); }
};
static_assert(LinePiece::kReadable <= LinePiece::kCapacity);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_LINE_PIECE_H_
