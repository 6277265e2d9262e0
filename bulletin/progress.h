// The running percentage that the conversion keeps on the console.
#ifndef KORVANT_BULLETIN_PROGRESS_H_
#define KORVANT_BULLETIN_PROGRESS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace korvant {

// The percentage of `size` that `position` has reached, in single
// precision, as the progress line shows it.
float percent_complete(std::uint64_t position, std::uint64_t size);

// A percentage spelt out, held without allocating.
struct PercentText {
  char bytes[64];        // the digits (or "inf", "nan")
  std::size_t size = 0;  // bytes in use

  std::string_view view() const { return std::string_view(bytes, size); }
};

// `percent` as printf's "%.0f" writes it.
PercentText percent_text(float percent);

// The console's running percentage, rewritten once per echolist line. The
// line's bytes are put together only when the percentage they show changes.
class ProgressLine {
 public:
  explicit ProgressLine(Console& console) : console_(console) {}

  // Rewrites the line for a reader at `position` of an echolist of `size`
  // bytes: white label, yellow number, light blue percent sign.
  void show_progress(std::uint64_t position, std::uint64_t size);
  // Positions below this one show what the last show_progress() showed,
  // for the same size; 0 before the first.
  std::uint64_t same_until() const { return changes_at_; }
  // Does what `count` calls of show_progress() would, for positions of the
  // same size below same_until().
  void show_again(std::size_t count) {
    console_.repeat(count);
    console_.flush_if_due();
  }

 private:
  void compose(const PercentText& percent);

  Console& console_;
  std::uint64_t shown_from_ = 0;  // `line_` holds the percentage from here
  std::uint64_t changes_at_ = 0;  // up to here, where the value changes
  std::uint64_t size_ = 0;        // of an echolist of this size
  std::string line_;              // the whole line, colour sequences included
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_PROGRESS_H_
