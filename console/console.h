// The colour console on which every message of the program is shown.
#ifndef KORVANT_CONSOLE_CONSOLE_H_
#define KORVANT_CONSOLE_CONSOLE_H_

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/interrupts.h"
#include "console/palette.h"
#include "io/byte_sink.h"

namespace korvant {

// Clock the console consults to decide when its batch is due.
using ConsoleClock = std::chrono::steady_clock::time_point (*)();

// Writes messages in the 16-colour PC palette to a terminal, batching the
// bytes so that a running percentage costs little.
class Console {
 public:
  // Longest time bytes may wait in the batch while messages keep coming.
  static constexpr std::chrono::milliseconds kFlushInterval{50};

  // `color` says whether colour sequences may be written at all.
  Console(ByteSink& sink, bool color,
          ConsoleClock clock = &std::chrono::steady_clock::now);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Makes `color` the colour of all text that follows.
  void set_color(Color color) {
    if (color_) write_color(color);
  }
  // The bytes that set_color(color) writes: none when colour is off.
  std::string_view color_sequence(Color color) const;
  // Prints text put together with color_sequence(); its colours take
  // effect as set_color's would, and `last` is the one it leaves in force.
  void print_colored(std::string_view text, Color last) {
    if (color_) {
      color_written_ = true;
      note_shown_color(last);
    }
    print(text);
  }
  // Prints `text` as print_colored() does, and keeps it for repeat().
  void print_repeatable(std::string_view text, Color last);
  // Prints the text of the last print_repeatable() again. Only a count is
  // kept until the bytes are due: a percentage shown once per echolist
  // line costs no copy.
  void repeat(std::size_t count = 1) { repeats_ += count; }
  // Writes `text` at the cursor, every byte as it stands.
  void print(std::string_view text) {
    if (repeats_ != 0) emit_repeats();
    if (text.size() <= kBatchLimit - used_) {
      std::memcpy(batch_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      print_slow(text);
    }
  }
  // Sends the batch on when it has waited for kFlushInterval or longer.
  // The clock is read on every kClockStride-th call only: a call comes
  // once per echolist line, which is far more often than the interval.
  void flush_if_due() {
    if (++calls_ % kClockStride == 0) flush_if_late();
  }
  // Sends every byte held in the batch on now.
  void flush();
  // Hands the terminal back in its own colours and sends every byte on.
  void finish();

  // Calls of flush_if_due() between two readings of the clock.
  static constexpr unsigned kClockStride = 16;

 private:
  // Bytes held before they are sent on regardless of the clock.
  static constexpr std::size_t kBatchLimit = 32768;

  void write_color(Color color);
  void print_slow(std::string_view text);
  void flush_if_late();
  void emit_repeats();
  void send_batch();

  ByteSink& sink_;
  bool color_;
  bool color_written_ = false;
  ConsoleClock clock_;
  std::chrono::steady_clock::time_point last_flush_;
  std::unique_ptr<char[]> batch_;
  std::size_t used_ = 0;
  unsigned calls_ = 0;
  std::string repeat_text_;  // what repeat() prints again
  std::size_t repeats_ = 0;  // repeats not yet in the batch
  // repeat_text_ over and over, as many whole times as a batch holds, for
  // long runs of repeats; empty until one comes.
  std::string repeat_block_;
};

// Formats like printf ("%s", "%.0f", "%%") and prints the result.
void console_print(Console& console, const char* format, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace korvant

#endif  // KORVANT_CONSOLE_CONSOLE_H_
