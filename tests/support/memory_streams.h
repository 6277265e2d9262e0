// A sink and a source held in memory, for tests and the fuzzer.
#ifndef KORVANT_TESTS_SUPPORT_MEMORY_STREAMS_H_
#define KORVANT_TESTS_SUPPORT_MEMORY_STREAMS_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "io/byte_sink.h"
#include "io/byte_source.h"

namespace korvant::test {

// A sink that keeps every byte in memory, so that a test sees every byte.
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

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_MEMORY_STREAMS_H_
