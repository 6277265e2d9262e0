// The bulletins in UTF-8: every CP437 byte as the character a CP437
// screen shows for it, escape sequences and line ends as they are.
#ifndef KORVANT_BULLETIN_UTF8_SINK_H_
#define KORVANT_BULLETIN_UTF8_SINK_H_

#include <memory>

#include "io/byte_sink.h"

namespace korvant {

// Takes a bulletin's CP437 bytes and passes them on to `target` in UTF-8,
// without a byte order mark.
class Utf8Sink : public ByteSink {
 public:
  explicit Utf8Sink(ByteSink& target) : target_(target) {}

  bool write(const char* data, std::size_t size) override;
  bool close() override;

 private:
  // Bytes encoded at a time: each becomes at most 3, with 4 written.
  static constexpr std::size_t kBlock = 1 << 14;
  // Encoded bytes held before they are sent.
  static constexpr std::size_t kSend = kWriteBatch;

  bool send();

  ByteSink& target_;
  std::unique_ptr<char[]> encoded_{new char[kSend + kBlock * 4]};
  std::size_t used_ = 0;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_UTF8_SINK_H_
