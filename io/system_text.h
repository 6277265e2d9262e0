// Text as the Windows calls take it. Paths and arguments are UTF-8 byte
// strings everywhere in this program; on Windows the file and process calls
// speak UTF-16, and the console shows one code page.
#ifndef KORVANT_IO_SYSTEM_TEXT_H_
#define KORVANT_IO_SYSTEM_TEXT_H_

#ifdef _WIN32
#include <string>
#include <vector>

namespace korvant {

// UTF-8 `text` as UTF-16.
std::wstring wide_from_utf8(const std::string& text);
// UTF-16 `text` as UTF-8.
std::string utf8_from_wide(const std::wstring& text);
// UTF-16 `text` in Windows code page `code_page`; what it lacks becomes '?'.
std::string text_in_code_page(const std::wstring& text, unsigned code_page);
// The arguments of wmain() as UTF-8.
std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv);
// Calls `run` with the arguments of wmain() as UTF-8, null-terminated as
// main()'s are, and returns what it returns.
int run_with_utf8_arguments(int argc, const wchar_t* const* argv,
                            int (*run)(int argc, const char* const* argv));

}  // namespace korvant

#endif  // _WIN32

#endif  // KORVANT_IO_SYSTEM_TEXT_H_
