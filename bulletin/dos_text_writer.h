// Writing a bulletin as DOS text: every LF as CR LF, in large batches.
#ifndef KORVANT_BULLETIN_DOS_TEXT_WRITER_H_
#define KORVANT_BULLETIN_DOS_TEXT_WRITER_H_

#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "bulletin/line_piece.h"
#include "io/byte_sink.h"

namespace korvant {

// Writes one bulletin as DOS text through a ByteSink, in large batches.
class DosTextWriter {
 public:
  // Size of the batch handed to the sink at a time.
  static constexpr std::size_t kBatchSize = kWriteBatch;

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
  // The room is reserved with the CR LF, which is stored either way.
  template <typename Fill>
  void write_line(std::size_t max_size, Fill fill, bool ends = true) {
    if (max_size + 2 > kBatchSize - used_) send_batch();
    // A writer that failed goes on filling batches that send_batch()
    // drops: the line costs no test of whether it failed.
    char* out = batch_.get() + used_;
    std::size_t size = fill(out);
    assert(size <= max_size && "fill wrote past the room it was given");
    out[size] = '\r';
    out[size + 1] = '\n';
    used_ += ends ? size + 2 : size;
  }
  // Where the next byte goes, for lines put together in place.
  char* free_space() { return batch_.get() + used_; }
  // Bytes free at free_space().
  std::size_t free_size() const { return kBatchSize - used_; }
  // Takes the bytes up to `end`, put at free_space(), as written.
  void took_until(const char* end) {
    used_ = static_cast<std::size_t>(end - batch_.get());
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

#endif  // KORVANT_BULLETIN_DOS_TEXT_WRITER_H_
