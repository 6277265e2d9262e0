#include "bulletin/progress.h"

#include <charconv>
#include <cstdio>

namespace korvant {

float percent_complete(std::uint64_t position, std::uint64_t size) {
  float ratio = static_cast<float>(position) / static_cast<float>(size);
  return ratio * 100.0f;
}

namespace {

// Percentages that "%.0f" spells as a plain whole number. In this range,
// rounding to nearest with ties to even is exactly what printf does with a
// value that a float can hold.
bool is_plain(float percent) { return percent >= 0.0f && percent < 1e9f; }

// Rounds a plain percentage half to even without the library call that
// nearbyint costs: the fraction of a float is exact, so is every step.
long rounded(float percent) {
  auto whole = static_cast<long>(percent);
  float fraction = percent - static_cast<float>(whole);
  if (fraction > 0.5f || (fraction == 0.5f && (whole & 1) != 0)) ++whole;
  return whole;
}

}  // namespace

PercentText percent_text(float percent) {
  PercentText text;
  if (is_plain(percent)) {
    auto result = std::to_chars(text.bytes, text.bytes + sizeof text.bytes,
                                rounded(percent));
    text.size = static_cast<std::size_t>(result.ptr - text.bytes);
    return text;
  }
  // Huge, infinite or not a number: printf alone knows how to spell these.
  int length = std::snprintf(text.bytes, sizeof text.bytes, "%.0f",
                             static_cast<double>(percent));
  text.size = length > 0 ? static_cast<std::size_t>(length) : 0;
  return text;
}

namespace {

// The whole percentage shown at `position`, or -1 for one printf spells.
long shown_percentage(std::uint64_t position, std::uint64_t size) {
  float percent = percent_complete(position, size);
  return is_plain(percent) ? rounded(percent) : -1;
}

// The first position after `position` whose percentage differs from the
// one shown at `position`. Converting, dividing, multiplying and rounding
// never lower the value as the position grows, so a binary search finds it.
std::uint64_t next_change(std::uint64_t position, std::uint64_t size) {
  long whole = shown_percentage(position, size);
  if (whole < 0) return position + 1;
  std::uint64_t same = position;
  std::uint64_t differs = position + size;  // 100 points on: never the same
  while (differs - same > 1) {
    std::uint64_t middle = same + (differs - same) / 2;
    if (shown_percentage(middle, size) == whole) {
      same = middle;
    } else {
      differs = middle;
    }
  }
  return differs;
}

}  // namespace

void ProgressLine::show_progress(std::uint64_t position, std::uint64_t size) {
  // The text changes about a hundred times in a run, while this is called
  // once per line: the percentage is worked out again only once the
  // position reaches the next value, and only a new one is formatted.
  if (position < shown_from_ || position >= changes_at_ || size != size_) {
    compose(percent_text(percent_complete(position, size)));
    shown_from_ = position;
    changes_at_ = next_change(position, size);
    size_ = size;
    console_.print_repeatable(line_, Color::kLightBlue);
  } else {
    console_.repeat();
  }
  console_.flush_if_due();
}

void ProgressLine::compose(const PercentText& percent) {
  line_.clear();
  line_ += console_.color_sequence(Color::kWhite);
  line_ += "\rPercent Complete: ";
  line_ += console_.color_sequence(Color::kYellow);
  line_ += percent.view();
  line_ += console_.color_sequence(Color::kLightBlue);
  line_ += "%";
}

}  // namespace korvant
