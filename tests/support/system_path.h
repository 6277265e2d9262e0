// Paths of this program (UTF-8 everywhere) as std::filesystem spells them.
#ifndef KORVANT_TESTS_SUPPORT_SYSTEM_PATH_H_
#define KORVANT_TESTS_SUPPORT_SYSTEM_PATH_H_

#include <filesystem>
#include <string>

namespace korvant::test {

// `path` as a std::filesystem path naming the same file.
std::filesystem::path system_path(const std::string& path);
// A std::filesystem path as this program spells paths.
std::string utf8_path(const std::filesystem::path& path);

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_SYSTEM_PATH_H_
