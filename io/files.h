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

// An existing file opened for reading in binary mode. A read from a pipe or
// a terminal gives what has arrived instead of waiting for a full buffer.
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
  int descriptor_ = -1;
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

// True when writing `path` would write the regular file that `other_path`
// names: the same existing file through whatever spelling, symbolic link
// or hard link, or, for names that do not exist yet, the same place once
// every link on the way is followed. Devices, such as /dev/null or NUL,
// may stand for several outputs at once and are never the same file.
bool same_regular_file(const std::string& path, const std::string& other_path);

}  // namespace korvant

#endif  // KORVANT_IO_FILES_H_
