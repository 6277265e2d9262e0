// Byte sources and sinks that fail on purpose.
#ifndef KORVANT_TESTS_SUPPORT_FAKES_H_
#define KORVANT_TESTS_SUPPORT_FAKES_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "io/byte_sink.h"
#include "io/byte_source.h"

namespace korvant::test {

// A source that gives some bytes and then reports an error.
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(std::string before) : before_(std::move(before)) {}
  ReadResult read(char* buffer, std::size_t capacity) override {
    if (given_) return ReadResult{0, true};
    given_ = true;
    std::size_t n = before_.copy(buffer, capacity);
    return ReadResult{n, false};
  }

 private:
  std::string before_;
  bool given_ = false;
};

// A disk that fills up: it takes `capacity` bytes, the first part of a
// write that does not fit among them, and refuses every write from there.
class FullSink : public ByteSink {
 public:
  explicit FullSink(std::size_t capacity, bool close_fails = false)
      : capacity_(capacity), close_fails_(close_fails) {}
  bool write(const char* data, std::size_t size) override {
    std::size_t room = capacity_ - bytes.size();
    bytes.append(data, std::min(size, room));
    return size <= room;
  }
  bool close() override { return !close_fails_; }

  std::string bytes;  // what was taken

 private:
  std::size_t capacity_;
  bool close_fails_;
};

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_FAKES_H_
