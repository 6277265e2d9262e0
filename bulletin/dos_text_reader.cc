#include "bulletin/dos_text_reader.h"

#include <algorithm>
#include <cstring>

namespace korvant {
namespace {

constexpr std::size_t kChunkSize = 65536;
constexpr char kEndOfFile = '\x1A';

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
      sse2_(kHaveSse2LineScan && scan == LineScan::kSse2),
      chunk_(new char[kChunkSize + kLineScanSlack]) {}

bool DosTextReader::refill() {
  if (ended_ || failed_) return false;
  if (before_refill_) before_refill_();
  ReadResult result = source_.read(chunk_.get(), kChunkSize);
  next_ = 0;
  end_ = result.bytes;
  // The SSE2 scan may look up to 15 bytes past the data; they must hold
  // something. Zeroing them beats zeroing the whole chunk at start-up.
  std::memset(chunk_.get() + end_, 0, kLineScanSlack);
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
  // The end is remembered: a terminal gives it once, and a second read
  // would wait for another Ctrl-D.
  if (result.bytes == 0) ended_ = true;
  return end_ > 0;
}

ReadOutcome DosTextReader::read_line(LinePiece& piece) {
  if (read_plain_line(piece)) return ReadOutcome::kLine;
  return read_split_line(piece);
}

// Copied into the line buffer in runs between the bytes that need
// attention, LF and CR.
ReadOutcome DosTextReader::read_split_line(LinePiece& piece) {
  LineBuffer& line = line_;
  line.used = 0;
  while (line.used < LinePiece::kCapacity) {
    if (next_ == end_ && !refill()) break;
    const char* start = chunk_.get() + next_;
    std::size_t window =
        std::min(end_ - next_, LinePiece::kCapacity - line.used);
    const char* lf = find(start, '\n', window);
    std::size_t run = lf != nullptr ? span(start, lf) + 1 : window;
    const char* cr = find(start, '\r', run);
    if (cr != nullptr) run = span(start, cr);

    std::memcpy(line.bytes + line.used, start, run);
    line.used += run;
    consume(run);
    if (cr == nullptr) {
      if (lf != nullptr) break;
      continue;
    }
    consume(1);  // the CR, dropped
    if (cr + 1 == lf) {
      line.bytes[line.used++] = '\n';
      consume(1);
      break;
    }
  }
  // The terminator keeps the bytes past a short piece from being stale.
  line.bytes[line.used] = '\0';
  bool lf = line.used > 0 && line.bytes[line.used - 1] == '\n';
  piece = LinePiece{line.bytes, line.used - (lf ? 1 : 0), lf};
  // What was read before a failure is still part of the echolist.
  if (line.used > 0) return ReadOutcome::kLine;
  return failed_ ? ReadOutcome::kError : ReadOutcome::kEnd;
}

// Most lines lie whole in the chunk and end in CR LF or LF, with no other
// CR; such a line is handed out where it lies, without a copy. The window
// check also leaves LinePiece::kReadable bytes readable at its start.
// Nearly every one ends within its first kScanWindow bytes, with no other
// control byte before its end: one test of "0x1C or below" finds that.
bool DosTextReader::read_plain_line(LinePiece& piece) {
  if (end_ - next_ < kLineWindow) return false;
  const char* start = chunk_.get() + next_;
  std::size_t end = find_control(start);
  if (end < kScanWindow) {
    std::size_t ending = plain_line_ending(start, end);
    if (ending != 0) {
      piece = LinePiece{start, end, true, true};
      consume(end + ending);
      return true;
    }
  }
  return read_long_plain_line(piece);
}

// A line past the first window, or with another control byte in it.
bool DosTextReader::read_long_plain_line(LinePiece& piece) {
  const char* start = chunk_.get() + next_;
  std::size_t end = find_line_end_(start);
  if (end >= kLineWindow) return false;
  std::size_t data = end;
  if (start[end] == '\r') {
    if (end + 1 >= kLineWindow || start[end + 1] != '\n') return false;
    ++end;
  }
  if (data >= LinePiece::kCapacity) return false;

  piece = LinePiece{start, data, true};
  consume(end + 1);
  return true;
}

}  // namespace korvant
