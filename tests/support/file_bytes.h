// Whole files as byte strings, for the tests and the corpus replay.
#ifndef KORVANT_TESTS_SUPPORT_FILE_BYTES_H_
#define KORVANT_TESTS_SUPPORT_FILE_BYTES_H_

#include <optional>
#include <string>

namespace korvant::test {

// The bytes of the file at `path` (UTF-8), or nothing when it cannot be
// read.
std::optional<std::string> file_bytes(const std::string& path);

// The bytes of the file at `path` (UTF-8), or "<missing>" when there is
// none.
std::string read_file(const std::string& path);

// Writes `bytes` to `path` (UTF-8).
void write_file(const std::string& path, const std::string& bytes);

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_FILE_BYTES_H_
