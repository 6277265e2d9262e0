#include "support/scratch_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/system_path.h"

namespace korvant::test {
namespace {

constexpr std::filesystem::perms kFolderModes =
    std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
    std::filesystem::perms::others_exec;

}  // namespace

ScratchDir::ScratchDir() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        base / ("korvant-test-" + std::to_string(random()));
    std::error_code error;
    // create_directory() is false for a name that is already taken.
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, kFolderModes);
      path_ = utf8_path(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

std::string ScratchDir::folder(const std::string& name) const {
  std::string made = file(name);
  std::filesystem::create_directories(system_path(made));
  std::filesystem::permissions(system_path(made), kFolderModes);
  return made;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(system_path(path_), ignored);
}

}  // namespace korvant::test
