#include "bulletin/dos_text.h"

#include <cstring>

namespace korvant {
namespace {

constexpr std::size_t kChunkSize = 65536;
constexpr std::size_t kBatchSize = 65536;
constexpr char kEndOfFile = '\x1A';

}  // namespace

DosTextReader::DosTextReader(ByteSource& source)
    : source_(source), chunk_(new char[kChunkSize]) {}

bool DosTextReader::refill() {
  if (ended_ || failed_) return false;
  ReadResult result = source_.read(chunk_.get(), kChunkSize);
  next_ = 0;
  end_ = result.bytes;
  if (result.failed) {
    failed_ = true;
    return false;
  }
  if (result.bytes == 0) {
    ended_ = true;
    return false;
  }
  return true;
}

ReadOutcome DosTextReader::read_line(LineBuffer& line) {
  line.size = 0;
  while (line.size < LineBuffer::kCapacity) {
    if (next_ == end_ && !refill()) break;
    char byte = chunk_[next_];
    if (byte == kEndOfFile) {
      ended_ = true;
      end_ = next_;
      break;
    }
    ++next_;
    ++position_;
    if (byte == '\r') continue;
    line.bytes[line.size++] = byte;
    if (byte == '\n') break;
  }
  line.bytes[line.size] = '\0';
  if (failed_) return ReadOutcome::kError;
  return line.size > 0 ? ReadOutcome::kLine : ReadOutcome::kEnd;
}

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

void DosTextWriter::put(char byte) {
  if (byte == '\n') {
    append("\r\n", 2);
  } else {
    append(&byte, 1);
  }
}

void DosTextWriter::append(const char* data, std::size_t size) {
  if (failed_) return;
  if (size > kBatchSize - used_) {
    send_batch();
    if (failed_) return;
    if (size >= kBatchSize) {
      if (!sink_.write(data, size)) failed_ = true;
      return;
    }
  }
  std::memcpy(batch_.get() + used_, data, size);
  used_ += size;
}

void DosTextWriter::send_batch() {
  if (!failed_ && used_ > 0 && !sink_.write(batch_.get(), used_)) {
    failed_ = true;
  }
  used_ = 0;
}

bool DosTextWriter::close() {
  send_batch();
  if (!sink_.close()) failed_ = true;
  return !failed_;
}

}  // namespace korvant
