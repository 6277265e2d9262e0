// The two bulletins of one conversion, written side by side.
#ifndef KORVANT_BULLETIN_BULLETIN_PAIR_H_
#define KORVANT_BULLETIN_BULLETIN_PAIR_H_

#include <string_view>

#include "bulletin/dos_text_writer.h"
#include "bulletin/line_piece.h"

namespace korvant {

// The ASCII and the ANSI bulletin, either of which may be absent. An absent
// one is a writer whose bytes are dropped, so that no write asks which
// bulletins are open.
class BulletinPair {
 public:
  BulletinPair(DosTextWriter* ascii, DosTextWriter* ansi)
      : ascii_(ascii != nullptr ? *ascii : dropped()),
        ansi_(ansi != nullptr ? *ansi : dropped()),
        has_ascii_(ascii != nullptr),
        has_ansi_(ansi != nullptr) {}

  // Writes `text` to the ASCII bulletin.
  void write_ascii(std::string_view text) { ascii_.write(text); }
  // Writes `text` to the ANSI bulletin.
  void write_ansi(std::string_view text) { ansi_.write(text); }
  // Writes a line piece as read to the ASCII bulletin; cheaper than
  // write_ascii for such text.
  void write_ascii_piece(const LinePiece& piece) {
    ascii_.write_piece({}, piece);
  }
  // Writes `prefix` (no LF in it), then a line piece as read, to the ANSI
  // bulletin; cheaper than write_ansi for such text.
  void write_ansi_piece(std::string_view prefix, const LinePiece& piece) {
    ansi_.write_piece(prefix, piece);
  }
  // Writes a line built in place by `fill` (see DosTextWriter::write_line)
  // to the ASCII bulletin.
  template <typename Fill>
  void write_ascii_line(std::size_t max_size, Fill fill) {
    ascii_.write_line(max_size, fill);
  }
  // Writes a line built in place by `fill` to the ANSI bulletin.
  template <typename Fill>
  void write_ansi_line(std::size_t max_size, Fill fill) {
    ansi_.write_line(max_size, fill);
  }
  // The ASCII bulletin's writer, or the one that drops every byte.
  DosTextWriter& ascii_writer() { return ascii_; }
  // The ANSI bulletin's writer, likewise.
  DosTextWriter& ansi_writer() { return ansi_; }
  // True when the ASCII bulletin is open.
  bool has_ascii() const { return has_ascii_; }
  // True when the ANSI bulletin is open.
  bool has_ansi() const { return has_ansi_; }
  // True once the ASCII bulletin has refused a write.
  bool ascii_failed() const { return has_ascii_ && ascii_.failed(); }
  // True once the ANSI bulletin has refused a write.
  bool ansi_failed() const { return has_ansi_ && ansi_.failed(); }

 private:
  // The writer of every absent bulletin, which drops what it is given.
  static DosTextWriter& dropped();

  DosTextWriter& ascii_;
  DosTextWriter& ansi_;
  bool has_ascii_;
  bool has_ansi_;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_BULLETIN_PAIR_H_
