// Code page 437 as a CP437 screen shows it, sixteen characters a row,
// typed from IBM's chart: what the UTF-8 bulletins and the web page must
// show for each byte. The control bytes show the font's glyphs, but those
// that a caller's terminal acts on stay as they are (BEL, BS, TAB, LF, FF,
// CR and ESC), and NUL is blank.
#ifndef KORVANT_TESTS_SUPPORT_CP437_GLYPHS_H_
#define KORVANT_TESTS_SUPPORT_CP437_GLYPHS_H_

#include <string>
#include <vector>

namespace korvant::test {

inline const char* const kCp437Rows[16] = {
    " ☺☻♥♦♣♠\a\b\t\n♂\f\r♫☼", "►◄↕‼¶§▬↨↑↓→\x1B∟↔▲▼", " !\"#$%&'()*+,-./",
    "0123456789:;<=>?",       "@ABCDEFGHIJKLMNO",    "PQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmno",       "pqrstuvwxyz{|}~⌂",    "ÇüéâäàåçêëèïîìÄÅ",
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       "áíóúñÑªº¿⌐¬½¼¡«»",    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",    "αßΓπΣσµτΦΘΩδ∞φε∩",
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

// The 256 characters in order, each as its UTF-8 bytes.
inline std::vector<std::string> cp437_glyphs() {
  std::vector<std::string> glyphs;
  for (const char* row : kCp437Rows) {
    std::string text = row;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t length = 1;
      auto lead = static_cast<unsigned char>(text[i]);
      if (lead >= 0xE0) {
        length = 3;
      } else if (lead >= 0xC0) {
        length = 2;
      }
      glyphs.push_back(text.substr(i, length));
      i += length;
    }
  }
  return glyphs;
}

// `bytes` of a bulletin as the UTF-8 bulletins show them.
inline std::string in_utf8(const std::string& bytes) {
  static const std::vector<std::string> glyphs = cp437_glyphs();
  std::string out;
  for (char byte : bytes) out += glyphs[static_cast<unsigned char>(byte)];
  return out;
}

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_CP437_GLYPHS_H_
