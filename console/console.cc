#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace korvant {

Console::Console(ByteSink& sink, bool color, ConsoleClock clock)
    : sink_(sink),
      color_(color),
      clock_(clock),
      last_flush_(clock()),
      batch_(new char[kBatchLimit]) {}

void Console::write_color(Color color) {
  std::string_view sequence = color_sequence(color);
  if (sequence.empty()) return;
  print(sequence);
  color_written_ = true;
  // A terminal that is stopped and continued shows this colour again.
  note_shown_color(color);
}

std::string_view Console::color_sequence(Color color) const {
  auto number = static_cast<int>(color);
  if (!color_ || number < 0 || number >= kPaletteSize) return {};
  return kColorSequences[number];
}

void Console::print_slow(std::string_view text) {
  flush();
  if (text.size() >= kBatchLimit) {
    (void)sink_.write(text.data(), text.size());
    return;
  }
  std::memcpy(batch_.get(), text.data(), text.size());
  used_ = text.size();
}

void Console::flush_if_late() {
  if (used_ > 0 && clock_() - last_flush_ >= kFlushInterval) flush();
}

void Console::finish() {
  if (color_written_) print(kDefaultColorSequence);
  flush();
  (void)sink_.close();
}

void Console::flush() {
  // A console that cannot be written (a closed pipe, a full disk) has no
  // one to tell; the conversion itself must go on regardless.
  if (used_ > 0) (void)sink_.write(batch_.get(), used_);
  used_ = 0;
  last_flush_ = clock_();
}

// The printf format attribute on the declaration lets the compiler check
// every call, which a parameter pack forwarded to vsnprintf could not.
// NOLINTNEXTLINE(cert-dcl50-cpp)
void console_print(Console& console, const char* format, ...) {
  char small[256];
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  auto size = static_cast<std::size_t>(length);
  if (size < sizeof small) {
    va_end(again);
    console.print(std::string_view(small, size));
    return;
  }
  std::vector<char> large(size + 1);
  (void)std::vsnprintf(large.data(), large.size(), format, again);
  va_end(again);
  console.print(std::string_view(large.data(), size));
}

}  // namespace korvant
