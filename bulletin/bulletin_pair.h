// The two bulletins of one conversion, written side by side.
#ifndef KORVANT_BULLETIN_BULLETIN_PAIR_H_
#define KORVANT_BULLETIN_BULLETIN_PAIR_H_

#include <string_view>

#include "bulletin/dos_text_writer.h"
#include "bulletin/line_piece.h"

namespace korvant {

// The ASCII and the ANSI bulletin, either of which may be absent; a write
// to an absent bulletin does nothing.
class BulletinPair {
 public:
  BulletinPair(DosTextWriter* ascii, DosTextWriter* ansi)
      : ascii_(ascii), ansi_(ansi) {}

  // Writes `text` to the ASCII bulletin if it is open.
  void write_ascii(std::string_view text) {
    if (ascii_ != nullptr) ascii_->write(text);
  }
  // Writes `text` to the ANSI bulletin if it is open.
  void write_ansi(std::string_view text) {
    if (ansi_ != nullptr) ansi_->write(text);
  }
  // Writes a line piece as read to the ASCII bulletin if it is open;
  // cheaper than write_ascii for such text.
  void write_ascii_piece(const LinePiece& piece) {
    if (ascii_ != nullptr) ascii_->write_piece({}, piece);
  }
  // Writes `prefix` (no LF in it), then a line piece as read, to the ANSI
  // bulletin if it is open; cheaper than write_ansi for such text.
  void write_ansi_piece(std::string_view prefix, const LinePiece& piece) {
    if (ansi_ != nullptr) ansi_->write_piece(prefix, piece);
  }
  // Writes a line built in place by `fill` (see DosTextWriter::write_line)
  // to the ASCII bulletin if it is open.
  template <typename Fill>
  void write_ascii_line(std::size_t max_size, Fill fill) {
    if (ascii_ != nullptr) ascii_->write_line(max_size, fill);
  }
  // Writes a line built in place by `fill` to the ANSI bulletin if it is
  // open.
  template <typename Fill>
  void write_ansi_line(std::size_t max_size, Fill fill) {
    if (ansi_ != nullptr) ansi_->write_line(max_size, fill);
  }
  // True when the ASCII bulletin is open.
  bool has_ascii() const { return ascii_ != nullptr; }
  // True when the ANSI bulletin is open.
  bool has_ansi() const { return ansi_ != nullptr; }
  // True once the ASCII bulletin has refused a write.
  bool ascii_failed() const { return ascii_ != nullptr && ascii_->failed(); }
  // True once the ANSI bulletin has refused a write.
  bool ansi_failed() const { return ansi_ != nullptr && ansi_->failed(); }

 private:
  DosTextWriter* ascii_;
  DosTextWriter* ansi_;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_BULLETIN_PAIR_H_
