// Code page 437, the character set of a DOS screen and of the bulletins:
// what each byte shows, as Unicode and in UTF-8.
#ifndef KORVANT_BULLETIN_CP437_H_
#define KORVANT_BULLETIN_CP437_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvant {

// One byte's character in UTF-8: 1 to 3 bytes.
struct Utf8Glyph {
  char bytes[4];
  std::uint8_t size;
};

// The character a CP437 screen shows for `byte`. 0x20-0x7E are ASCII,
// 0x7F and 0x80-0xFF IBM's glyphs. The control bytes show the glyphs that
// IBM's font has for them, as a caller's screen and ansilove draw them,
// except those that a caller's terminal acts on, which stay as they are:
// BEL (a beep), BS (back one column), TAB (to the next multiple of 8), LF
// and CR, FF (a new line or a clear screen), and ESC, which starts a
// sequence. NUL shows blank.
char32_t cp437_character(unsigned char byte);

// cp437_character(byte) in UTF-8.
const Utf8Glyph& cp437_utf8(unsigned char byte);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_CP437_H_
