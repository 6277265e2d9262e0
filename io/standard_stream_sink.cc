#include "io/standard_stream_sink.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace korvant {

StandardStreamSink::StandardStreamSink(std::FILE* stream) : stream_(stream) {
#ifdef _WIN32
  // The stream must never turn LF into CR LF; the messages say where the
  // cursor goes, and the help text reads the same on every system.
  (void)_setmode(_fileno(stream_), _O_BINARY);
#endif
}

bool StandardStreamSink::write(const char* data, std::size_t size) {
  return std::fwrite(data, 1, size, stream_) == size &&
         std::fflush(stream_) == 0;
}

bool StandardStreamSink::close() { return std::fflush(stream_) == 0; }

}  // namespace korvant
