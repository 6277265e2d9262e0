#include "io/system_text.h"

#include <windows.h>

namespace korvant {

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

int run_with_utf8_arguments(int argc, const wchar_t* const* argv,
                            int (*run)(int argc, const char* const* argv)) {
  std::vector<std::string> arguments = utf8_arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  pointers.push_back(nullptr);
  return run(argc, pointers.data());
}

}  // namespace korvant
