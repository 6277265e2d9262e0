/*
 * Reads and writes whole files in binary mode, so that CR LF pairs and a 0x1A byte pass through
 * unchanged on Windows too.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/system_path.h"

namespace korvant::test {

std::optional<std::string> file_bytes(const std::string& path) {
  std::ifstream in(system_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string read_file(const std::string& path) {
  return file_bytes(path).value_or("<missing>");
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(system_path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may fail only when flushed, and the destructor would drop that failure
  // silently.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace korvant::test
