// Text as the system's own calls take it. Paths and arguments are UTF-8 byte
// strings everywhere in this program; on Windows the file and process calls
// speak UTF-16, and the console shows one code page.
#ifndef KORVANT_IO_SYSTEM_TEXT_H_
#define KORVANT_IO_SYSTEM_TEXT_H_

#include <filesystem>
#include <string>
#include <vector>

namespace korvant {

// `path` as a std::filesystem path naming the same file.
std::filesystem::path system_path(const std::string& path);
// A std::filesystem path as this program spells paths.
std::string utf8_path(const std::filesystem::path& path);

#ifdef _WIN32
// UTF-8 `text` as UTF-16.
std::wstring wide_from_utf8(const std::string& text);
// UTF-16 `text` as UTF-8.
std::string utf8_from_wide(const std::wstring& text);
// UTF-16 `text` in Windows code page `code_page`; what it lacks becomes '?'.
std::string text_in_code_page(const std::wstring& text, unsigned code_page);
// The arguments of wmain() as UTF-8.
std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv);
#endif

}  // namespace korvant

#endif  // KORVANT_IO_SYSTEM_TEXT_H_
