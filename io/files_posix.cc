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
#include "io/posix_calls.h"

namespace korvant {
namespace {

FileIdentity identity_of(const struct stat& info) {
  FileIdentity identity;
  identity.exclusive = posix::is_exclusive(info.st_mode);
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.file = static_cast<std::uint64_t>(info.st_ino);
  return identity;
}

FileIdentity identity_of_descriptor(int descriptor) {
  struct stat info {};
  if (descriptor < 0 || ::fstat(descriptor, &info) != 0) return {};
  return identity_of(info);
}

using posix::open_retrying;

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

bool SystemHandle::is_open() const { return native_ >= 0; }

bool SystemHandle::close(int& error) {
  if (!is_open()) return true;
  Native descriptor = native_;
  native_ = kNone;
  int failed = posix::close_reporting(descriptor);
  if (failed != 0) error = failed;
  return failed == 0;
}

void SystemHandle::reset() {
  if (native_ >= 0) (void)::close(native_);
  native_ = kNone;
}

bool InputFile::open(const std::string& path) {
  file_ = SystemHandle(open_retrying(path.c_str(), O_RDONLY));
  if (!file_.is_open()) {
    error_ = errno;
    return false;
  }
  // A directory opens on POSIX systems but can never be read as an echolist.
  struct stat info {};
  if (::fstat(file_.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
    file_.reset();
    error_ = EISDIR;
    return false;
  }
  return true;
}

std::optional<std::uint64_t> InputFile::size() const {
  struct stat info {};
  if (::fstat(file_.get(), &info) != 0) return std::nullopt;
  // A file that claims to be empty yet has lines (as /proc files do)
  // cannot give a ratio.
  if (!S_ISREG(info.st_mode) || info.st_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

FileIdentity InputFile::identity() const {
  return identity_of_descriptor(file_.get());
}

// One system read, not a stdio one: fread() would wait on a pipe until the
// whole buffer is filled, while the console waits for news.
ReadResult InputFile::read(char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = ::read(file_.get(), buffer, capacity);
    if (got >= 0) return ReadResult{static_cast<std::size_t>(got), false};
    if (errno != EINTR) {
      error_ = errno;
      return ReadResult{0, true};
    }
  }
}

bool OutputFile::open(const std::string& path) {
  path_ = path;
  int descriptor =
      open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  created_ = descriptor >= 0;
  if (descriptor < 0 && errno == EEXIST) {
    descriptor = open_retrying(path.c_str(), O_WRONLY);
    // O_EXCL refuses a symbolic link whose target does not exist yet;
    // following it creates that target.
    if (descriptor < 0 && errno == ENOENT) {
      descriptor = open_retrying(path.c_str(), O_WRONLY | O_CREAT, 0666);
      created_ = descriptor >= 0;
    }
  }
  if (descriptor < 0) {
    error_ = errno;
    return false;
  }
  file_ = SystemHandle(descriptor);
  return true;
}

bool OutputFile::lock() {
  // Devices stand for many files at once, and are never locked.
  if (identity().exclusive && held_elsewhere(file_.get())) {
    error_ = EWOULDBLOCK;
    return false;
  }
  return true;
}

FileIdentity OutputFile::identity() const {
  return identity_of_descriptor(file_.get());
}

bool OutputFile::truncate() {
  struct stat info {};
  if (::fstat(file_.get(), &info) != 0) {
    error_ = errno;
    return false;
  }
  if (!S_ISREG(info.st_mode)) return true;
  if (::ftruncate(file_.get(), 0) != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

// The name may be a link to the file that was created, so the file is
// found by what it is before its name goes.
void OutputFile::abandon() {
  if (!file_.is_open()) return;
  FileIdentity mine = identity();
  file_.reset();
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
  int failed = posix::write_all(file_.get(), data, size);
  if (failed != 0) error_ = failed;
  return failed == 0;
}

bool OutputFile::close() { return file_.close(error_); }

}  // namespace korvant
