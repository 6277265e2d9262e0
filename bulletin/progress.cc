#include "bulletin/progress.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvant {

float percent_complete(std::uint64_t position, std::uint64_t size) {
  float ratio = static_cast<float>(position) / static_cast<float>(size);
  return ratio * 100.0f;
}

PercentText percent_text(float percent) {
  // The progress line is rewritten once per echolist line, so printf is
  // kept for the values it alone can spell (huge, infinite, not a number).
  // In the usual range, rounding to nearest with ties to even is exactly
  // what "%.0f" does with a value that a float can hold.
  PercentText text;
  if (percent >= 0.0f && percent < 1e9f) {
    auto whole =
        static_cast<long>(std::nearbyint(static_cast<double>(percent)));
    auto result =
        std::to_chars(text.bytes, text.bytes + sizeof text.bytes, whole);
    text.size = static_cast<std::size_t>(result.ptr - text.bytes);
    return text;
  }
  int length = std::snprintf(text.bytes, sizeof text.bytes, "%.0f",
                             static_cast<double>(percent));
  text.size = length > 0 ? static_cast<std::size_t>(length) : 0;
  return text;
}

void show_progress(Console& console, std::uint64_t position,
                   std::uint64_t size) {
  console.set_color(15);
  console.print("\rPercent Complete: ");
  console.set_color(14);
  console.print(percent_text(percent_complete(position, size)).view());
  console.set_color(9);
  console.print("%");
  console.flush_if_due();
}

}  // namespace korvant
