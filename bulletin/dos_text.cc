#include "bulletin/dos_text.h"

#include <algorithm>
#include <cstring>

#if KORVANT_SSE2_LINE_SCAN
#include <emmintrin.h>
#endif

namespace korvant {
namespace {

constexpr std::size_t kChunkSize = 65536;
constexpr char kEndOfFile = '\x1A';

// Raw bytes looked at for a plain line: a full piece and its CR.
constexpr std::size_t kPlainWindow = LineBuffer::kCapacity + 1;

// Position of the first CR or LF in the kPlainWindow bytes at `start`, or
// kPlainWindow or more when there is none.
std::size_t find_line_end_portable(const char* start) {
  const void* lf = std::memchr(start, '\n', kPlainWindow);
  std::size_t end =
      lf != nullptr
          ? static_cast<std::size_t>(static_cast<const char*>(lf) - start)
          : kPlainWindow;
  const void* cr = std::memchr(start, '\r', end);
  return cr != nullptr
             ? static_cast<std::size_t>(static_cast<const char*>(cr) - start)
             : end;
}

#if KORVANT_SSE2_LINE_SCAN
// The scan reads whole 16-byte blocks, up to 15 bytes past the window.
constexpr std::size_t kScanSlack = 16;

// As find_line_end_portable(), sixteen bytes at a time.
std::size_t find_line_end_sse2(const char* start) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (std::size_t offset = 0; offset < kPlainWindow; offset += 16) {
    __m128i block =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + offset));
    int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr)));
    if (hits != 0) {
      return offset + static_cast<std::size_t>(
                          __builtin_ctz(static_cast<unsigned>(hits)));
    }
  }
  return kPlainWindow;
}

auto line_end_finder(LineScan scan) {
  return scan == LineScan::kSse2 ? find_line_end_sse2 : find_line_end_portable;
}
#else
constexpr std::size_t kScanSlack = 0;

auto line_end_finder(LineScan) { return find_line_end_portable; }
#endif

const char* find(const char* start, char byte, std::size_t size) {
  return static_cast<const char*>(std::memchr(start, byte, size));
}

std::size_t span(const char* start, const char* end) {
  return static_cast<std::size_t>(end - start);
}

}  // namespace

DosTextReader::DosTextReader(ByteSource& source, LineScan scan)
    : source_(source),
      find_line_end_(line_end_finder(scan)),
      chunk_(new char[kChunkSize + kScanSlack]) {}

bool DosTextReader::refill() {
  if (ended_ || failed_) return false;
  if (before_refill_) before_refill_();
  ReadResult result = source_.read(chunk_.get(), kChunkSize);
  next_ = 0;
  end_ = result.bytes;
  // The SSE2 scan may look up to 15 bytes past the data; they must hold
  // something. Zeroing them beats zeroing the whole chunk at start-up.
  std::memset(chunk_.get() + end_, 0, kScanSlack);
  if (result.failed) {
    failed_ = true;
    return false;
  }
  // Nothing past a 0x1A is ever read: the chunk simply ends there.
  const char* eof = find(chunk_.get(), kEndOfFile, result.bytes);
  if (eof != nullptr) {
    end_ = span(chunk_.get(), eof);
    ended_ = true;
  }
  if (result.bytes == 0) ended_ = true;
  return end_ > 0;
}

ReadOutcome DosTextReader::read_line(LinePiece& piece) {
  if (read_plain_line(piece)) return ReadOutcome::kLine;
  return read_split_line(piece);
}

// Lines that read_plain_line() cannot take (split between chunks, longer
// than a piece, with a stray CR) are copied into the line buffer in runs
// between the bytes that need attention, LF and CR.
ReadOutcome DosTextReader::read_split_line(LinePiece& piece) {
  LineBuffer& line = line_;
  line.size = 0;
  while (line.size < LineBuffer::kCapacity) {
    if (next_ == end_ && !refill()) break;
    const char* start = chunk_.get() + next_;
    std::size_t window =
        std::min(end_ - next_, LineBuffer::kCapacity - line.size);
    const char* lf = find(start, '\n', window);
    std::size_t run = lf != nullptr ? span(start, lf) + 1 : window;
    const char* cr = find(start, '\r', run);
    if (cr != nullptr) run = span(start, cr);

    std::memcpy(line.bytes + line.size, start, run);
    line.size += run;
    consume(run);
    if (cr == nullptr) {
      if (lf != nullptr) break;
      continue;
    }
    consume(1);  // the CR, dropped
    if (cr + 1 == lf) {
      line.bytes[line.size++] = '\n';
      consume(1);
      break;
    }
  }
  line.bytes[line.size] = '\0';
  piece = LinePiece::of(line);
  if (failed_) return ReadOutcome::kError;
  return line.size > 0 ? ReadOutcome::kLine : ReadOutcome::kEnd;
}

// Most lines lie whole in the chunk and end in CR LF or LF, with no other
// CR; such a line is handed out where it lies, without a copy. The window
// check also leaves LinePiece::kReadable bytes readable at its start.
bool DosTextReader::read_plain_line(LinePiece& piece) {
  if (end_ - next_ < kPlainWindow) return false;
  const char* start = chunk_.get() + next_;
  std::size_t end = find_line_end_(start);
  if (end >= kPlainWindow) return false;
  std::size_t data = end;
  if (start[end] == '\r') {
    if (end + 1 >= kPlainWindow || start[end + 1] != '\n') return false;
    ++end;
  }
  if (data >= LineBuffer::kCapacity) return false;

  piece = LinePiece{start, data, true};
  consume(end + 1);
  return true;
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

void DosTextWriter::append_slow(const char* data, std::size_t size) {
  send_batch();
  if (failed_) return;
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
  used_ = 0;
}

bool DosTextWriter::close() {
  send_batch();
  if (!sink_.close()) failed_ = true;
  return !failed_;
}

}  // namespace korvant
