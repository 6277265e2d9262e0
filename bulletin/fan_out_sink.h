// One bulletin's bytes handed to several files: the bulletin itself and
// the files made of it.
#ifndef KORVANT_BULLETIN_FAN_OUT_SINK_H_
#define KORVANT_BULLETIN_FAN_OUT_SINK_H_

#include <cstddef>
#include <utility>
#include <vector>

#include "io/byte_sink.h"

namespace korvant {

// Passes every write on to each of `sinks`; false when any refuses.
class FanOutSink : public ByteSink {
 public:
  explicit FanOutSink(std::vector<ByteSink*> sinks)
      : sinks_(std::move(sinks)) {}

  bool write(const char* data, std::size_t size) override {
    bool all = true;
    for (ByteSink* sink : sinks_) all = sink->write(data, size) && all;
    return all;
  }
  bool close() override {
    bool all = true;
    for (ByteSink* sink : sinks_) all = sink->close() && all;
    return all;
  }

 private:
  std::vector<ByteSink*> sinks_;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_FAN_OUT_SINK_H_
