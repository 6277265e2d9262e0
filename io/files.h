// The file system as korvant sees it: an echolist opened for reading and
// bulletins opened for writing, with every failure reported and its reason
// kept. korvant-update's own calls are in io/disk.h.
#ifndef KORVANT_IO_FILES_H_
#define KORVANT_IO_FILES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "io/byte_sink.h"
#include "io/byte_source.h"
#include "io/system_handle.h"

namespace korvant {

// Which file an open file is: device and inode on POSIX systems, volume
// and file index on Windows.
struct FileIdentity {
  // Writing one name may clobber what another one reads or writes: a
  // regular file, a pipe, a FIFO or a socket. Devices, such as /dev/null or
  // NUL, may stand for several files at once.
  bool exclusive = false;
  std::uint64_t device = 0;  // device, or volume serial number
  std::uint64_t file = 0;    // inode, or file index
};

// True when `a` and `b` are one file that neither may stand in for twice.
bool same_file(const FileIdentity& a, const FileIdentity& b);

// The system's own words for error `code`, as a failed call set it.
std::string system_error_text(int code);

// An existing file opened for reading in binary mode. A read from a pipe or
// a terminal gives what has arrived instead of waiting for a full buffer.
class InputFile : public ByteSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path`; false when it cannot be opened or names a directory.
  bool open(const std::string& path);
  // The length in bytes of a regular file, or nothing when it has none
  // that can be measured (a pipe, a terminal, a /proc file).
  std::optional<std::uint64_t> size() const;
  // Which file is open.
  FileIdentity identity() const;
  ReadResult read(char* buffer, std::size_t capacity) override;
  // The system's error code of the last call that failed.
  int error() const { return error_; }

 private:
  SystemHandle file_;
  int error_ = 0;
};

// A bulletin written in binary mode. It is opened, then known to be no
// other file of the run by its identity, then locked, and only then
// truncated.
class OutputFile : public ByteSink {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for writing, creating it if needed; nothing is truncated.
  // False when it cannot be opened. On Windows, sharing only reading is the
  // lock: a second writer cannot open it while this one has it.
  bool open(const std::string& path);
  // Which file is open.
  FileIdentity identity() const;
  // Takes an exclusive lock that no other writer gets while the file is
  // open (devices are never locked). False when another writer holds it.
  bool lock();
  // Empties the file, if it is a regular one.
  bool truncate();
  // Closes the file without a word and removes it again if this run
  // created it: nothing is left of a run that was refused.
  void abandon();
  bool write(const char* data, std::size_t size) override;
  bool close() override;
  // The system's error code of the last call that failed.
  int error() const { return error_; }

 private:
  // Only a bulletin abandoned by a failed run is closed by this handle
  // going; close() reports on every other one.
  SystemHandle file_;
  std::string path_;
  bool created_ = false;
  int error_ = 0;
};

}  // namespace korvant

#endif  // KORVANT_IO_FILES_H_
