#include "io/system_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvant {

#ifdef _WIN32

std::wstring wide_from_utf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string text_in_code_page(const std::wstring& text, unsigned code_page) {
  if (text.empty()) return std::string();
  int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0,
                                   nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

std::string utf8_from_wide(const std::wstring& text) {
  return text_in_code_page(text, CP_UTF8);
}

std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8_from_wide(argv[i]));
  return arguments;
}

std::filesystem::path system_path(const std::string& path) {
  return std::filesystem::path(wide_from_utf8(path));
}

std::string utf8_path(const std::filesystem::path& path) {
  return utf8_from_wide(path.wstring());
}

#else

std::filesystem::path system_path(const std::string& path) {
  return std::filesystem::path(path);
}

std::string utf8_path(const std::filesystem::path& path) {
  return path.string();
}

#endif

}  // namespace korvant
