#include "support/system_path.h"

namespace korvant::test {

std::filesystem::path system_path(const std::string& path) {
  return std::filesystem::path(path);
}

std::string utf8_path(const std::filesystem::path& path) {
  return path.string();
}

}  // namespace korvant::test
