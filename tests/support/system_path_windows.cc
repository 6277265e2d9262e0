#include "support/system_path.h"

#include "io/system_text.h"

namespace korvant::test {

std::filesystem::path system_path(const std::string& path) {
  return std::filesystem::path(wide_from_utf8(path));
}

std::string utf8_path(const std::filesystem::path& path) {
  return utf8_from_wide(path.wstring());
}

}  // namespace korvant::test
