#include "bulletin/utf8_sink.h"

#include "bulletin/cp437.h"

namespace korvant {

bool Utf8Sink::write(const char* data, std::size_t size) {
  encoded_.clear();
  encoded_.reserve(size * 3);
  for (std::size_t i = 0; i < size; ++i) {
    append_utf8(encoded_, static_cast<unsigned char>(data[i]));
  }
  return target_.write(encoded_.data(), encoded_.size());
}

}  // namespace korvant
