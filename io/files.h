// The file system as the conversion sees it: an echolist opened for reading
// and bulletins created for writing, with every failure reported.
#ifndef KORVANT_IO_FILES_H_
#define KORVANT_IO_FILES_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "io/byte_sink.h"
#include "io/byte_source.h"

namespace korvant {

// An existing file opened for reading in binary mode.
class InputFile : public ByteSource {
 public:
  InputFile() = default;
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path`; false when it cannot be opened or names a directory.
  bool open(const std::string& path);
  // The length in bytes of a regular file, or nothing when it has none
  // that can be measured (a pipe, a terminal).
  std::optional<std::uint64_t> size() const;
  ReadResult read(char* buffer, std::size_t capacity) override;

 private:
  std::FILE* file_ = nullptr;
};

// A file created empty (or truncated) for writing in binary mode.
class OutputFile : public ByteSink {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or truncates `path`; false when that is not possible.
  bool create(const std::string& path);
  bool write(const char* data, std::size_t size) override;
  bool close() override;

 private:
  std::FILE* file_ = nullptr;
};

// True when `path` names the same existing regular file as `other_path`,
// through whatever spelling, symbolic link or hard link.
bool same_regular_file(const std::string& path, const std::string& other_path);

}  // namespace korvant

#endif  // KORVANT_IO_FILES_H_
