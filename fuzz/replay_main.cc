// Replays saved fuzzer inputs (files, or directories of them) through the
// fuzz target, for compilers and builds without libFuzzer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "support/file_bytes.h"
#include "support/system_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace {

// False when the file cannot be read; the target's own return value is dropped.
bool replay(const std::filesystem::path& path) {
  std::optional<std::string> bytes =
      korvant::test::file_bytes(korvant::test::utf8_path(path));
  if (!bytes) {
    (void)std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
    return false;
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                         bytes->size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path path(argv[i]);
    // A missing path is no directory, so it goes to replay() as a file.
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        // Subfolders are not descended into; a link to a regular file counts as one.
        if (!entry.is_regular_file()) continue;
        if (!replay(entry.path())) return 1;
        ++replayed;
      }
    } else {
      if (!replay(path)) return 1;
      ++replayed;
    }
  }
  std::printf("replayed %d inputs\n", replayed);
  // No arguments, or only folders without regular files, is a failure, so an empty corpus cannot
  // pass unnoticed.
  return replayed > 0 ? 0 : 1;
}
