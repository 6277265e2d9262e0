#include "io/files.h"

#include <cerrno>

namespace korvant {
namespace {

std::optional<FileIdentity> identity_of(Disk& disk, FileHandle file) {
  FileStatus status;
  if (file < 0 || disk.status(file, status) != 0) return std::nullopt;
  return status.identity;
}

}  // namespace

InputFile::~InputFile() {
  if (file_ >= 0) (void)disk_.close(file_);
}

bool InputFile::open(const std::string& path) {
  return open_by(&Disk::open_list, path);
}

bool InputFile::open_at_once(const std::string& path) {
  return open_by(&Disk::open_read, path);
}

bool InputFile::open_by(int (Disk::*call)(const std::string&, FileHandle&),
                        const std::string& path) {
  if (file_ >= 0) (void)disk_.close(file_);
  error_ = (disk_.*call)(path, file_);
  if (error_ == 0) return true;
  file_ = -1;
  return false;
}

std::optional<FileStatus> InputFile::status() const {
  FileStatus status;
  if (file_ < 0 || disk_.status(file_, status) != 0) return std::nullopt;
  return status;
}

std::optional<std::uint64_t> InputFile::size() const {
  FileStatus status;
  if (file_ < 0 || disk_.status(file_, status) != 0) return std::nullopt;
  // A file that claims to be empty yet has lines (as /proc files do)
  // cannot give a ratio.
  if (status.kind != FileKind::kRegular || status.size == 0) {
    return std::nullopt;
  }
  return status.size;
}

std::optional<FileIdentity> InputFile::identity() const {
  return identity_of(disk_, file_);
}

// One system read: a pipe gives what has arrived, while the console waits
// for news.
ReadResult InputFile::read(char* buffer, std::size_t capacity) {
  std::size_t got = 0;
  int error = disk_.read(file_, buffer, capacity, got);
  if (error == 0) return ReadResult{got, false};
  error_ = error;
  return ReadResult{0, true};
}

OutputFile::~OutputFile() {
  if (file_ >= 0) (void)disk_.close(file_);
}

bool OutputFile::failed(int error) {
  if (error == 0) return false;
  error_ = error;
  return true;
}

bool OutputFile::open(const std::string& path) {
  path_ = path;
  if (!failed(disk_.open_write(path, file_, created_))) return true;
  file_ = -1;
  return false;
}

std::optional<FileIdentity> OutputFile::identity() const {
  return identity_of(disk_, file_);
}

// Devices stand for many files at once, and are never locked. A lock that
// fails for any other reason than another writer (a share without locks)
// leaves the file unlocked rather than unusable.
bool OutputFile::lock() {
  FileStatus status;
  if (failed(disk_.status(file_, status))) return false;
  if (!status.identity.exclusive) return true;
  bool held = false;
  if (disk_.lock(file_, held) != 0 || !held) return true;
  error_ = EWOULDBLOCK;  // as flock() tells it; never so on Windows
  return false;
}

bool OutputFile::truncate() {
  FileStatus status;
  if (file_ < 0) return false;
  if (failed(disk_.status(file_, status))) return false;
  if (status.kind != FileKind::kRegular) return true;
  return !failed(disk_.truncate(file_));
}

// The name may be a link to the file that was created, so the file is
// found by what it is before its name goes.
void OutputFile::abandon() {
  if (file_ < 0) return;
  std::optional<FileIdentity> mine = identity();
  (void)disk_.close(file_);
  file_ = -1;
  if (!created_ || !mine) return;
  created_ = false;
  std::string real;
  FileStatus status;
  if (disk_.real_path(path_, real) == 0 && disk_.status(real, status) == 0 &&
      same_file(status.identity, *mine)) {
    (void)disk_.remove(real);
  }
}

bool OutputFile::write(const char* data, std::size_t size) {
  return !failed(disk_.write(file_, data, size));
}

bool OutputFile::close() {
  if (file_ < 0) return true;
  FileHandle file = file_;
  file_ = -1;
  return !failed(disk_.close(file));
}

}  // namespace korvant
