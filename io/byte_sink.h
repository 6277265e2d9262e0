// A destination of raw bytes, so that the console and the bulletins can be
// backed by files, the terminal or memory alike.
#ifndef KORVANT_IO_BYTE_SINK_H_
#define KORVANT_IO_BYTE_SINK_H_

#include <cstddef>

namespace korvant {

// Bytes that a file is sent at a time, by every writer that holds bytes
// back: a few large writes cost the system less than many small ones.
constexpr std::size_t kWriteBatch = 1 << 18;

// A place that takes bytes in order and may fail to take them.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `size` bytes; false when the destination refused them.
  virtual bool write(const char* data, std::size_t size) = 0;
  // Pushes out anything held and releases the destination; false on failure.
  virtual bool close() = 0;
};

// A sink that takes every byte and keeps none: the console of a run that
// nobody watches, or the bulletins of a dry run.
class DiscardingSink : public ByteSink {
 public:
  bool write(const char*, std::size_t) override { return true; }
  bool close() override { return true; }
};

}  // namespace korvant

#endif  // KORVANT_IO_BYTE_SINK_H_
