// Destinations and origins of raw bytes, so that the console and the
// bulletins can be backed by files, the terminal or memory alike.
#ifndef KORVANT_IO_BYTE_SINK_H_
#define KORVANT_IO_BYTE_SINK_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace korvant {

// A place that takes bytes in order and may fail to take them.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes; false when the destination refused them.
  virtual bool write(const char* data, std::size_t size) = 0;
  // Pushes out anything held and releases the destination; false on failure.
  virtual bool close() = 0;
};

// Outcome of one read from a ByteSource.
struct ReadResult {
  std::size_t bytes = 0;  // bytes placed in the buffer; 0 with !failed is EOF
  bool failed = false;    // the origin reported an error
};

// A place that gives bytes in order.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `capacity` bytes into `buffer`.
  virtual ReadResult read(char* buffer, std::size_t capacity) = 0;
};

// A sink that keeps every byte in memory, for tests and in-memory runs.
class MemorySink : public ByteSink {
 public:
  bool write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return true;
  }
  bool close() override {
    closed = true;
    return true;
  }

  std::string bytes;    // everything written so far
  bool closed = false;  // close() has been called
};

// A source that reads from a byte string held in memory.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t chunk = 65536)
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  ReadResult read(char* buffer, std::size_t capacity) override {
    std::size_t n = std::min({capacity, chunk_, bytes_.size() - offset_});
    if (n > 0) std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    return ReadResult{n, false};
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

}  // namespace korvant

#endif  // KORVANT_IO_BYTE_SINK_H_
