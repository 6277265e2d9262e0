// Text from a file or a command line, made safe to print: nothing in it
// may act on the terminal or the mail reader that shows it.
#ifndef KORVANT_CONSOLE_SHOWN_TEXT_H_
#define KORVANT_CONSOLE_SHOWN_TEXT_H_

#include <string>
#include <string_view>

namespace korvant {

// `text` with each control byte written as an escape, `\x1b` for ESC: the
// C0 controls and DEL, the C1 controls as UTF-8 spells them, and every
// byte that is not part of a whole UTF-8 character (a terminal that reads
// Latin-1 takes a lone 0x9B for CSI). Other UTF-8 characters, and the
// backslash of a Windows path, stay as they are.
std::string shown_text(std::string_view text);

}  // namespace korvant

#endif  // KORVANT_CONSOLE_SHOWN_TEXT_H_
