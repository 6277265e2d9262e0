// The 16-colour PC text palette in which the console shows its messages.
#ifndef KORVANT_CONSOLE_PALETTE_H_
#define KORVANT_CONSOLE_PALETTE_H_

#include <string_view>

namespace korvant {

// A foreground color of the PC text palette, by its palette number.
enum class Color : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// Number of colors in the palette.
constexpr int kPaletteSize = 16;

// SGR foreground sequence of each palette number, in palette order.
inline constexpr std::string_view kColorSequences[kPaletteSize] = {
    "\x1B[30m", "\x1B[34m", "\x1B[32m", "\x1B[36m", "\x1B[31m", "\x1B[35m",
    "\x1B[33m", "\x1B[37m", "\x1B[90m", "\x1B[94m", "\x1B[92m", "\x1B[96m",
    "\x1B[91m", "\x1B[95m", "\x1B[93m", "\x1B[97m",
};

// Gives the terminal its own default foreground back.
inline constexpr std::string_view kDefaultColorSequence = "\x1B[39m";

}  // namespace korvant

#endif  // KORVANT_CONSOLE_PALETTE_H_
