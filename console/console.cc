#include "console/console.h"

#include <algorithm>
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

void Console::print_repeatable(std::string_view text, Color last) {
  print_colored(text, last);
  repeat_text_.assign(text.data(), text.size());
  repeat_block_.clear();
}

// Long runs go to the sink as whole blocks of copies made once; the rest
// is doubled into the batch, a few large copies rather than one per
// repeat. The bytes are those of as many print() calls.
void Console::emit_repeats() {
  std::size_t count = repeats_;
  repeats_ = 0;
  std::size_t size = repeat_text_.size();
  if (size == 0) return;
  std::size_t per_block = kBatchLimit / size;
  if (count >= per_block) {
    send_batch();
    if (repeat_block_.empty()) {
      for (std::size_t i = 0; i < per_block; ++i) repeat_block_ += repeat_text_;
    }
    for (; count >= per_block; count -= per_block) {
      (void)sink_.write(repeat_block_.data(), repeat_block_.size());
    }
  }
  if (count == 0) return;
  if (count * size > kBatchLimit - used_) send_batch();
  char* start = batch_.get() + used_;
  std::memcpy(start, repeat_text_.data(), size);
  for (std::size_t have = 1; have < count;) {
    std::size_t more = std::min(have, count - have);
    std::memcpy(start + have * size, start, more * size);
    have += more;
  }
  used_ += count * size;
}

void Console::send_batch() {
  if (used_ > 0) (void)sink_.write(batch_.get(), used_);
  used_ = 0;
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
  if ((used_ > 0 || repeats_ > 0) && clock_() - last_flush_ >= kFlushInterval) {
    flush();
  }
}

void Console::finish() {
  if (color_written_) print(kDefaultColorSequence);
  flush();
  (void)sink_.close();
}

// A console that cannot be written (a closed pipe, a full disk) has no
// one to tell; the conversion itself must go on regardless.
void Console::flush() {
  if (repeats_ != 0) emit_repeats();
  send_batch();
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
