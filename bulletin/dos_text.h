// DOS text conventions of the echolist and the bulletins: CR dropped and
// 0x1A taken as the end on reading, every LF written as CR LF.
#ifndef KORVANT_BULLETIN_DOS_TEXT_H_
#define KORVANT_BULLETIN_DOS_TEXT_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "io/byte_sink.h"
#include "io/byte_source.h"

namespace korvant {

// One piece of an echolist line: at most 148 bytes, its LF included when
// it fits, addressed by 0-based byte position. An LF is always the last
// byte of its piece.
struct LineBuffer {
  static constexpr std::size_t kCapacity = 148;

  char bytes[kCapacity + 1] = {};  // the piece, plus room for a terminator
  std::size_t size = 0;            // bytes of the piece in use

  // The piece as a byte string.
  std::string_view view() const { return std::string_view(bytes, size); }
  // True when the piece ends with its line's LF.
  bool has_lf() const { return size > 0 && bytes[size - 1] == '\n'; }
};

// One piece of an echolist line as the reader gives it, valid until the
// next read: its bytes before the LF, and whether the LF ended it. It lies
// in the reader's chunk when the line did, or else in a LineBuffer, so at
// least kReadable bytes may be read at `data`, past the piece's own too.
struct LinePiece {
  static constexpr std::size_t kReadable = 80;

  const char* data = nullptr;  // the piece's first byte
  std::size_t size = 0;        // bytes before the LF
  bool lf = false;             // the piece ends with its line's LF

  // The piece's bytes before the LF.
  std::string_view text() const { return std::string_view(data, size); }
  // `buffer` as a piece; it must outlive the piece.
  static LinePiece of(const LineBuffer& buffer) {
    bool lf = buffer.has_lf();
    return LinePiece{buffer.bytes, buffer.size - (lf ? 1 : 0), lf};
  }
};
static_assert(LinePiece::kReadable <= LineBuffer::kCapacity);

// What an attempt to read the next line gave.
enum class ReadOutcome {
  kLine,   // a line piece was read
  kEnd,    // the echolist has ended (end of file or 0x1A)
  kError,  // the echolist could not be read
};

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

// Reads an echolist as DOS text, one line piece at a time.
class DosTextReader {
 public:
  // `scan` falls back to the portable one where the build lacks it.
  explicit DosTextReader(ByteSource& source, LineScan scan = kFastestLineScan);

  // Reads the next line piece; `piece` shows it until the next read.
  ReadOutcome read_line(LinePiece& piece);
  // Has `hook` called each time, just before the source is asked for more
  // bytes, which may keep the reader waiting.
  void set_before_refill(std::function<void()> hook) {
    before_refill_ = std::move(hook);
  }
  // Byte offset in the echolist of the next byte not yet read.
  std::uint64_t position() const { return position_; }

 private:
  bool refill();
  bool read_plain_line(LinePiece& piece);
  ReadOutcome read_split_line(LinePiece& piece);
  void consume(std::size_t bytes) {
    next_ += bytes;
    position_ += bytes;
  }

  ByteSource& source_;
  std::size_t (*find_line_end_)(const char* start);
  std::function<void()> before_refill_;
  LineBuffer line_;  // lines that do not lie whole in the chunk
  std::unique_ptr<char[]> chunk_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::uint64_t position_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// Writes one bulletin as DOS text through a ByteSink, in large batches.
class DosTextWriter {
 public:
  // Size of the batch handed to the sink at a time.
  static constexpr std::size_t kBatchSize = 1 << 16;

  explicit DosTextWriter(ByteSink& sink);
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;

  // Writes `text`, each LF as CR LF.
  void write(std::string_view text);
  // Writes `prefix` (which holds no LF), then a line piece as read, its LF
  // as CR LF; one copy into the batch for all of it.
  void write_piece(std::string_view prefix, const LinePiece& piece) {
    write_line(
        prefix.size() + piece.size,
        [&](char* out) {
          // An empty prefix may have no bytes at all, which memcpy must not
          // see.
          if (!prefix.empty()) std::memcpy(out, prefix.data(), prefix.size());
          std::memcpy(out + prefix.size(), piece.data, piece.size);
          return prefix.size() + piece.size;
        },
        piece.lf);
  }
  // Writes a line that `fill(out)` puts at `out`, at most `max_size` bytes
  // and no LF, returning its size; CR LF follows it unless `ends` is false.
  template <typename Fill>
  void write_line(std::size_t max_size, Fill fill, bool ends = true) {
    if (max_size + 2 > kBatchSize - used_) send_batch();
    if (failed_) return;
    char* out = batch_.get() + used_;
    std::size_t size = fill(out);
    assert(size <= max_size && "fill wrote past the room it was given");
    out[size] = '\r';
    out[size + 1] = '\n';
    used_ += ends ? size + 2 : size;
  }
  // Writes one byte, an LF as CR LF.
  void put(char byte) {
    if (byte == '\n') {
      append("\r\n", 2);
    } else {
      append(&byte, 1);
    }
  }
  // Sends the batch on and closes the sink; false if any write failed.
  bool close();
  // True once the sink has refused a write.
  bool failed() const { return failed_; }

 private:
  void append(const char* data, std::size_t size) {
    if (size <= kBatchSize - used_ && !failed_) {
      std::memcpy(batch_.get() + used_, data, size);
      used_ += size;
    } else {
      append_slow(data, size);
    }
  }
  void append_slow(const char* data, std::size_t size);
  void send_batch();

  ByteSink& sink_;
  std::unique_ptr<char[]> batch_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_DOS_TEXT_H_
