// The running percentage that the conversion keeps on the console.
#ifndef KORVANT_BULLETIN_PROGRESS_H_
#define KORVANT_BULLETIN_PROGRESS_H_

#include <cstdint>
#include <string>

#include "console/console.h"

namespace korvant {

// The percentage of `size` that `position` has reached, in single
// precision, as the progress line shows it.
float percent_complete(std::uint64_t position, std::uint64_t size);

// `percent` as printf's "%.0f" writes it.
std::string percent_text(float percent);

// Rewrites the console's progress line for a reader at `position` of an
// echolist of `size` bytes.
void show_progress(Console& console, std::uint64_t position,
                   std::uint64_t size);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_PROGRESS_H_
