// The file system as the programs see it: an echolist opened for reading,
// bulletins opened for writing, and the calls that put a new bulletin in
// place, with every failure reported and its reason kept.
#ifndef KORVANT_IO_FILES_H_
#define KORVANT_IO_FILES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "io/byte_sink.h"
#include "io/byte_source.h"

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
  ~InputFile() override;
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
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int descriptor_ = -1;
#endif
  int error_ = 0;
};

// A file written in binary mode: a bulletin, opened without truncating it
// until it is known to be no other file of the run, or a new temporary one.
class OutputFile : public ByteSink {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for writing, creating it if needed, and takes an exclusive
  // lock on it that no other writer gets while it lasts; nothing is
  // truncated. False when it cannot be opened or another writer holds it.
  bool open(const std::string& path);
  // Creates `path`, which must not exist yet; false when that fails. Its
  // bytes are on the disk itself once close() has succeeded.
  bool create_new(const std::string& path);
  // Which file is open.
  FileIdentity identity() const;
  // Empties the file, if it is a regular one.
  bool truncate();
  // Closes the file without a word and removes it again if this run
  // created it: nothing is left of a run that was refused.
  void abandon();
  bool write(const char* data, std::size_t size) override;
  // Puts every byte written on the disk itself; false when it cannot.
  bool sync();
  bool close() override;
  // True when open() or create_new() made the file.
  bool created() const { return created_; }
  // The system's error code of the last call that failed.
  int error() const { return error_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int descriptor_ = -1;
#endif
  std::string path_;
  bool created_ = false;
  bool sync_on_close_ = false;
  int error_ = 0;
};

// Puts `from` in place of `to` in one step, replacing what `to` held; the
// bytes are on the disk before the name changes. On failure returns false
// with the system's error code in `error`.
bool replace_file(const std::string& from, const std::string& to, int& error);

// Gives the file at `path` a second name, `link`, that must not exist yet.
bool link_file(const std::string& path, const std::string& link, int& error);

// Removes the name `path`; false when it cannot be removed.
bool remove_file(const std::string& path);

// True when a file, of any kind, exists at `path`; its identity in
// `identity`.
bool file_exists(const std::string& path, FileIdentity& identity);

// A lock that one process holds at a time, on a file kept for the purpose.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens (or creates) `path` and takes the lock if no one holds it; false
  // with error() 0 when another process holds it, or with the error code.
  bool try_lock(const std::string& path);
  // The system's error code of the last call that failed.
  int error() const { return error_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int descriptor_ = -1;
#endif
  int error_ = 0;
};

}  // namespace korvant

#endif  // KORVANT_IO_FILES_H_
