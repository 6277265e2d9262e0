#include "bulletin/shown_controls.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "bulletin/line_scan.h"

namespace korvant {
namespace {

constexpr std::array<bool, 256> shown_table() {
  std::array<bool, 256> table{};
  for (const ShownControl& control : kShownControls) table[control.byte] = true;
  return table;
}
constexpr std::array<bool, 256> kShown = shown_table();

}  // namespace

bool is_shown_control(unsigned char byte) { return kShown[byte]; }

// Only the careful path comes here, a line at a time: the fast path takes
// no line with a byte of ESC or below but its CR LF.
// Most of its lines are ones that the reader's scan already found plain;
// of the others, eight bytes at a time show most to hold no control byte,
// and only a line with a byte of ESC or below (a TAB, say) is looked at
// byte by byte.
const LinePiece& ShownPiece::of(const LinePiece& piece) {
  if (piece.plain) return piece;
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data);
  std::size_t first = 0;
  std::uint64_t flags = 0;
  for (; first + 8 <= piece.size && flags == 0; first += 8) {
    flags = line_scan::control_flags(line_scan::word_at(piece.data + first));
  }
  if (flags != 0) first -= 8;
  while (first < piece.size && !kShown[bytes[first]]) ++first;
  if (first == piece.size) return piece;
  std::memcpy(bytes_, piece.data, piece.size);
  for (std::size_t i = first; i < piece.size; ++i) {
    if (kShown[bytes[i]]) bytes_[i] = static_cast<char>(kShownControlSign);
  }
  // The bytes past the piece read as blanks, as an entry's short columns.
  std::memset(bytes_ + piece.size, ' ', sizeof(bytes_) - piece.size);
  copy_ = LinePiece{bytes_, piece.size, piece.lf};
  return copy_;
}

}  // namespace korvant
