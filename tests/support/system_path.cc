#include "support/system_path.h"

#ifdef _WIN32
#include "io/system_text.h"
#endif

namespace korvant::test {

#ifdef _WIN32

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

}  // namespace korvant::test
