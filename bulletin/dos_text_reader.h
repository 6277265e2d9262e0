// Reading the echolist as DOS text: CR dropped wherever it stands, 0x1A
// taken as the end of the file, one line piece at a time.
#ifndef KORVANT_BULLETIN_DOS_TEXT_READER_H_
#define KORVANT_BULLETIN_DOS_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "bulletin/line_piece.h"
#include "bulletin/line_scan.h"
#include "io/byte_source.h"

namespace korvant {

// What an attempt to read the next line gave.
enum class ReadOutcome {
  kLine,   // a line piece was read
  kEnd,    // the echolist has ended (end of file or 0x1A)
  kError,  // the echolist could not be read
};

// Reads an echolist as DOS text, one line piece at a time.
class DosTextReader {
 public:
  // `scan` falls back to the portable one where the build lacks it.
  explicit DosTextReader(ByteSource& source, LineScan scan = kFastestLineScan);

  // Reads the next line piece; `piece` shows it until the next read. After
  // a read error, the bytes of a line already read come first, as a last
  // line without LF, and kError follows.
  ReadOutcome read_line(LinePiece& piece);
  // The first byte of 0x1C or below (ESC among them) in the kScanWindow
  // bytes at `start`, by the reader's own scan (see find_control_portable).
  std::size_t find_control(const char* start) const {
#if KORVANT_SSE2_LINE_SCAN
    if (sse2_) return find_control_sse2(start);
#endif
    return find_control_portable(start);
  }
  // Has `hook` called each time, just before the source is asked for more
  // bytes, which may keep the reader waiting.
  void set_before_refill(std::function<void()> hook) {
    before_refill_ = std::move(hook);
  }
  // Byte offset in the echolist of the next byte not yet read.
  std::uint64_t position() const { return position_; }
  // The next byte not yet read, for a caller that takes lines where they
  // lie: every byte before plain_end() has kLineWindow bytes of the chunk
  // behind it.
  const char* plain_begin() const { return chunk_.get() + next_; }
  const char* plain_end() const {
    return end_ - next_ < kLineWindow ? plain_begin()
                                      : chunk_.get() + end_ - kLineWindow + 1;
  }
  // Takes the bytes up to `end`, from plain_begin(), as read.
  void took_until(const char* end) {
    consume(static_cast<std::size_t>(end - plain_begin()));
  }

 private:
  // A piece that does not lie whole in the chunk (split between chunks,
  // longer than a piece, with a stray CR), copied together here.
  struct LineBuffer {
    char bytes[LinePiece::kCapacity + 1] = {};  // the piece and its LF
    std::size_t used = 0;                       // bytes in use, LF included
  };

  bool refill();
  bool read_plain_line(LinePiece& piece);
  bool read_long_plain_line(LinePiece& piece);
  ReadOutcome read_split_line(LinePiece& piece);
  void consume(std::size_t bytes) {
    next_ += bytes;
    position_ += bytes;
  }

  ByteSource& source_;
  LineEndFinder find_line_end_;
  [[maybe_unused]] bool sse2_;  // the SSE2 scan, where the build has it
  std::function<void()> before_refill_;
  LineBuffer line_;
  std::unique_ptr<char[]> chunk_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::uint64_t position_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_DOS_TEXT_READER_H_
