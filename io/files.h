// The files of a conversion as korvant opens them, through a Disk: an
// echolist opened for reading and bulletins opened for writing, with every
// failure reported and its reason kept.
#ifndef KORVANT_IO_FILES_H_
#define KORVANT_IO_FILES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "io/byte_sink.h"
#include "io/byte_source.h"
#include "io/disk.h"

namespace korvant {

// An existing file opened for reading in binary mode. A read from a pipe or
// a terminal gives what has arrived instead of waiting for a full buffer.
// The file is closed when this goes.
class InputFile : public ByteSource {
 public:
  explicit InputFile(Disk& disk = system_disk()) : disk_(disk) {}
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path`; false when it cannot be opened or names a directory.
  bool open(const std::string& path);
  // Opens `path` without waiting on it, whatever it is: a FIFO or a device
  // opens at once, and status() tells what was opened.
  bool open_at_once(const std::string& path);
  // What the open file is; nothing when the system cannot tell.
  std::optional<FileStatus> status() const;
  // The length in bytes of a regular file, or nothing when it has none
  // that can be measured (a pipe, a terminal, a /proc file).
  std::optional<std::uint64_t> size() const;
  // Which file is open; nothing when the system cannot tell.
  std::optional<FileIdentity> identity() const;
  ReadResult read(char* buffer, std::size_t capacity) override;
  // The system's error code of the last call that failed.
  int error() const { return error_; }

 private:
  // Opens `path` by `call` of the disk, closing any file open before.
  bool open_by(int (Disk::*call)(const std::string&, FileHandle&),
               const std::string& path);

  Disk& disk_;
  FileHandle file_ = -1;
  int error_ = 0;
};

// A bulletin written in binary mode. It is opened, then known to be no
// other file of the run by its identity, then locked, and only then
// truncated.
class OutputFile : public ByteSink {
 public:
  explicit OutputFile(Disk& disk = system_disk()) : disk_(disk) {}
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for writing, creating it if needed; nothing is truncated.
  // False when it cannot be opened. On Windows, sharing only reading is the
  // lock: a second writer cannot open it while this one has it.
  bool open(const std::string& path);
  // Which file is open; nothing when the system cannot tell.
  std::optional<FileIdentity> identity() const;
  // Takes an exclusive lock that no other writer gets while the file is
  // open (devices are never locked). False when another writer holds it,
  // or when what the file is cannot be told.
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
  bool failed(int error);

  Disk& disk_;
  // Only a bulletin abandoned by a failed run is closed when this goes;
  // close() reports on every other one.
  FileHandle file_ = -1;
  std::string path_;
  bool created_ = false;
  int error_ = 0;
};

}  // namespace korvant

#endif  // KORVANT_IO_FILES_H_
