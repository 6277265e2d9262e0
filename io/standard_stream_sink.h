// One of the process's standard streams as a byte sink.
#ifndef KORVANT_IO_STANDARD_STREAM_SINK_H_
#define KORVANT_IO_STANDARD_STREAM_SINK_H_

#include <cstddef>
#include <cstdio>

#include "io/byte_sink.h"

namespace korvant {

// Writes bytes to one of the process's standard streams (standard error for
// the console, standard output for --help), untranslated.
class StandardStreamSink : public ByteSink {
 public:
  explicit StandardStreamSink(std::FILE* stream);
  bool write(const char* data, std::size_t size) override;
  bool close() override;

 private:
  std::FILE* stream_;
};

}  // namespace korvant

#endif  // KORVANT_IO_STANDARD_STREAM_SINK_H_
