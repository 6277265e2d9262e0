// The file layer on POSIX systems. Plain system calls rather than stdio or
// std::filesystem: every failure keeps its errno, and std::filesystem would
// link half of the C++ library's locale support into the program.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/files.h"

namespace korvant {
namespace {

FileIdentity identity_of(const struct stat& info) {
  FileIdentity identity;
  identity.exclusive =
      S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.file = static_cast<std::uint64_t>(info.st_ino);
  return identity;
}

FileIdentity identity_of_descriptor(int descriptor) {
  struct stat info {};
  if (descriptor < 0 || ::fstat(descriptor, &info) != 0) return {};
  return identity_of(info);
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  for (;;) {
    int descriptor = ::open(path, flags | O_CLOEXEC, mode);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

// True when another process holds the lock. A file system without locks
// (some network shares) leaves the file unlocked rather than unusable.
bool held_elsewhere(int descriptor) {
  while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK || errno == EAGAIN;
  }
  return false;
}

}  // namespace

std::string system_error_text(int code) { return std::strerror(code); }

InputFile::~InputFile() {
  // Closing a file that was only read cannot lose data.
  if (descriptor_ >= 0) (void)::close(descriptor_);
}

bool InputFile::open(const std::string& path) {
  descriptor_ = open_retrying(path.c_str(), O_RDONLY);
  if (descriptor_ < 0) {
    error_ = errno;
    return false;
  }
  // A directory opens on POSIX systems but can never be read as an echolist.
  struct stat info {};
  if (::fstat(descriptor_, &info) == 0 && S_ISDIR(info.st_mode)) {
    (void)::close(descriptor_);
    descriptor_ = -1;
    error_ = EISDIR;
    return false;
  }
  return true;
}

std::optional<std::uint64_t> InputFile::size() const {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) return std::nullopt;
  // A file that claims to be empty yet has lines (as /proc files do)
  // cannot give a ratio.
  if (!S_ISREG(info.st_mode) || info.st_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

FileIdentity InputFile::identity() const {
  return identity_of_descriptor(descriptor_);
}

// One system read, not a stdio one: fread() would wait on a pipe until the
// whole buffer is filled, while the console waits for news.
ReadResult InputFile::read(char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = ::read(descriptor_, buffer, capacity);
    if (got >= 0) return ReadResult{static_cast<std::size_t>(got), false};
    if (errno != EINTR) {
      error_ = errno;
      return ReadResult{0, true};
    }
  }
}

// Only a bulletin abandoned by a failed run is closed here; close() reports
// on every other one.
OutputFile::~OutputFile() {
  if (descriptor_ >= 0) (void)::close(descriptor_);
}

bool OutputFile::open(const std::string& path) {
  path_ = path;
  descriptor_ = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  created_ = descriptor_ >= 0;
  if (descriptor_ < 0 && errno == EEXIST) {
    descriptor_ = open_retrying(path.c_str(), O_WRONLY);
    // O_EXCL refuses a symbolic link whose target does not exist yet;
    // following it creates that target.
    if (descriptor_ < 0 && errno == ENOENT) {
      descriptor_ = open_retrying(path.c_str(), O_WRONLY | O_CREAT, 0666);
      created_ = descriptor_ >= 0;
    }
  }
  if (descriptor_ < 0) {
    error_ = errno;
    return false;
  }
  // Devices stand for many files at once, and are never locked.
  if (identity().exclusive && held_elsewhere(descriptor_)) {
    error_ = EWOULDBLOCK;
    abandon();
    return false;
  }
  return true;
}

FileIdentity OutputFile::identity() const {
  return identity_of_descriptor(descriptor_);
}

bool OutputFile::truncate() {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) {
    error_ = errno;
    return false;
  }
  if (!S_ISREG(info.st_mode)) return true;
  if (::ftruncate(descriptor_, 0) != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

// The name may be a link to the file that was created, so the file is
// found by what it is before its name goes.
void OutputFile::abandon() {
  if (descriptor_ < 0) return;
  FileIdentity mine = identity();
  (void)::close(descriptor_);
  descriptor_ = -1;
  if (!created_) return;
  created_ = false;
  char* real = ::realpath(path_.c_str(), nullptr);
  if (real == nullptr) return;
  struct stat info {};
  if (::lstat(real, &info) == 0 && same_file(identity_of(info), mine)) {
    (void)::unlink(real);
  }
  std::free(real);
}

bool OutputFile::write(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(descriptor_, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool OutputFile::close() {
  int descriptor = descriptor_;
  descriptor_ = -1;
  if (descriptor < 0) return true;
  // A file system that reports a failed write late (NFS, a full quota)
  // reports it here.
  if (::close(descriptor) != 0 && errno != EINTR) {
    error_ = errno;
    return false;
  }
  return true;
}

}  // namespace korvant
