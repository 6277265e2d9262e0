/*
 * Gathers bulletin text into one batch, each LF as CR LF, and passes it to the sink when room runs
 * out or at close.
 */
#include "bulletin/dos_text_writer.h"

namespace korvant {

DosTextWriter::DosTextWriter(ByteSink& sink)
    : sink_(sink), batch_(new char[kBatchSize]) {}

void DosTextWriter::write(std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const void* found = std::memchr(data, '\n', left);
    if (found == nullptr) {
      append(data, left);
      return;
    }
    auto run = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    append(data, run);
    append("\r\n", 2);
    data += run + 1;
    left -= run + 1;
  }
}

void DosTextWriter::append_slow(const char* data, std::size_t size) {
  send_batch();
  if (failed_) return;
  // The earlier batch has already gone out, so writing this directly keeps the bytes in order.
  if (size >= kBatchSize) {
    if (!sink_.write(data, size)) failed_ = true;
    return;
  }
  std::memcpy(batch_.get(), data, size);
  used_ = size;
}

void DosTextWriter::send_batch() {
  if (!failed_ && used_ > 0 && !sink_.write(batch_.get(), used_)) {
    failed_ = true;
  }
  // Emptied even after a failure, so write_line() can keep filling the batch without testing
  // failed_.
  used_ = 0;
}

bool DosTextWriter::close() {
  send_batch();
  if (!sink_.close()) failed_ = true;
  return !failed_;
}

}  // namespace korvant
