// Paths as the console can show them.
#ifndef KORVANT_CONSOLE_CONSOLE_TEXT_H_
#define KORVANT_CONSOLE_CONSOLE_TEXT_H_

#include <string>

namespace korvant {

// `path` (UTF-8) in the bytes the console shows as that path: unchanged on
// POSIX systems, in the console's code page on Windows.
std::string console_text(const std::string& path);

}  // namespace korvant

#endif  // KORVANT_CONSOLE_CONSOLE_TEXT_H_
