// An origin of raw bytes, so that the echolist can be read from a file or
// from memory alike.
#ifndef KORVANT_IO_BYTE_SOURCE_H_
#define KORVANT_IO_BYTE_SOURCE_H_

#include <cstddef>

namespace korvant {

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

}  // namespace korvant

#endif  // KORVANT_IO_BYTE_SOURCE_H_
