#include "support/scratch_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/system_path.h"

namespace korvant::test {

ScratchDir::ScratchDir() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        base / ("korvant-test-" + std::to_string(random()));
    std::error_code error;
    // create_directory() is false for a name that is already taken.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = utf8_path(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(system_path(path_), ignored);
}

}  // namespace korvant::test
