// The ANSI bulletin as a CP437 ANSI screen 80 columns wide shows it, row
// by row, by the rules the README gives: ESC [ ... m sets the colour (0
// resets to light grey, 1 brightens, 5 blinks, 30-37 choose, empty is 0),
// another ESC [ sequence shows nothing, a sequence broken by a byte shows
// that byte, a lone ESC shows its glyph, and a sequence or an ESC that the
// bulletin leaves unfinished shows nothing; CR goes back to the first column,
// LF and FF end the row, TAB moves to the next multiple of 8, BS back one
// column, BEL does nothing; a character past column 80 starts the next
// row. A cell that nothing wrote is a light grey blank.
#ifndef KORVANT_TESTS_SUPPORT_ANSI_SCREEN_H_
#define KORVANT_TESTS_SUPPORT_ANSI_SCREEN_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace korvant::test {

// One character cell: the byte written there, its VGA colour (0-15) and
// whether it was written blinking.
struct ScreenCell {
  unsigned char byte;
  int color;
  bool blink;
};

using ScreenRows = std::vector<std::vector<ScreenCell>>;

// The rows of `ansi`, the last one the row that no line end closed
// (empty when the bulletin ends with its line end).
inline ScreenRows ansi_screen(const std::string& ansi) {
  const ScreenCell blank{' ', 7, false};
  ScreenRows rows;
  std::vector<ScreenCell> row;
  std::size_t column = 0;
  int color = 7;
  bool bright = false;
  bool blink = false;
  auto end_row = [&] {
    rows.push_back(row);
    row.clear();
    column = 0;
  };
  auto act = [&](unsigned char byte) {
    if (byte == '\r') {
      column = 0;
    } else if (byte == '\n' || byte == '\f') {
      end_row();
    } else if (byte == '\b') {
      if (column > 0) --column;
    } else if (byte == '\t') {
      if (column == 80) end_row();
      column = std::min<std::size_t>(80, column / 8 * 8 + 8);
    } else if (byte != '\a') {
      if (column == 80) end_row();
      if (row.size() <= column) row.resize(column + 1, blank);
      row[column++] = ScreenCell{byte, color + (bright ? 8 : 0), blink};
    }
  };
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    auto byte = static_cast<unsigned char>(ansi[i]);
    if (byte == 0x1B && i + 1 == ansi.size()) break;  // it starts nothing yet
    if (byte != 0x1B || ansi[i + 1] != '[') {
      act(byte);
      continue;
    }
    std::size_t end = i + 2;
    while (end < ansi.size() && static_cast<unsigned char>(ansi[end]) >= 0x20 &&
           static_cast<unsigned char>(ansi[end]) <= 0x3F) {
      ++end;
    }
    if (end == ansi.size()) break;
    auto last = static_cast<unsigned char>(ansi[end]);
    std::string parameters = ansi.substr(i + 2, end - i - 2);
    i = end;
    if (last < 0x40 || last > 0x7E) {
      --i;  // the breaking byte shows as itself
      continue;
    }
    if (last != 'm') continue;
    std::size_t start = 0;
    for (std::size_t count = 0; count < 16; ++count) {
      std::size_t semicolon = parameters.find(';', start);
      std::string part = parameters.substr(start, semicolon - start);
      bool number = part.size() <= 3 &&
                    part.find_first_not_of("0123456789") == std::string::npos;
      int value = number && !part.empty() ? std::stoi(part) : number ? 0 : -1;
      if (value == 0) {
        color = 7;
        bright = false;
        blink = false;
      } else if (value == 1) {
        bright = true;
      } else if (value == 5) {
        blink = true;
      } else if (value >= 30 && value <= 37) {
        color = value - 30;
      }
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
  }
  rows.push_back(row);
  return rows;
}

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_ANSI_SCREEN_H_
