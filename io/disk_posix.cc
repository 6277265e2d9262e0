// The file-system calls on POSIX systems. Plain system calls rather than
// stdio or std::filesystem: every failure keeps its errno, and
// std::filesystem would link half of the C++ library's locale support into
// the program.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/disk.h"

namespace korvant {
namespace {

// Opens `path`, again after EINTR; never into the caller's controlling
// terminal, never inherited by a child.
int open_retrying(const std::string& path, int flags, mode_t mode,
                  FileHandle& handle) {
  for (;;) {
    int descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (descriptor >= 0) {
      handle = descriptor;
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

// Writes all `size` bytes; 0 or the error. A write that takes nothing (a
// broken share) would be tried for ever, and is an EIO.
int write_all(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(descriptor, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

// True for a file whose bytes another name may read or write: a regular
// file, a FIFO or a socket. A device may stand for several files at once.
bool is_exclusive(mode_t mode) {
  return S_ISREG(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// The lock of an open file: `held` when another process has it. A file
// system without locks (some network shares) leaves the file unlocked.
int lock_now(int descriptor, bool& held) {
  held = false;
  while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK || errno == EAGAIN) {
      held = true;
      return 0;
    }
    return errno == ENOTSUP || errno == EOPNOTSUPP ? 0 : errno;
  }
  return 0;
}

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISLNK(mode)) return FileKind::kLink;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

std::int64_t modified_of(const struct stat& info) {
#if defined(__APPLE__)
  const struct timespec& time = info.st_mtimespec;
#else
  const struct timespec& time = info.st_mtim;
#endif
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStatus status_of(const struct stat& info) {
  FileStatus status;
  status.kind = kind_of(info.st_mode);
  status.identity.exclusive = is_exclusive(info.st_mode);
  status.identity.device = static_cast<std::uint64_t>(info.st_dev);
  status.identity.file = static_cast<std::uint64_t>(info.st_ino);
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.modified = modified_of(info);
  status.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  status.owner = static_cast<std::int64_t>(info.st_uid);
  status.group = static_cast<std::int64_t>(info.st_gid);
  status.links = static_cast<std::uint64_t>(info.st_nlink);
  return status;
}

int result_of(int returned) { return returned == 0 ? 0 : errno; }

class PosixDisk : public Disk {
 public:
  int status(const std::string& path, FileStatus& status) override {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      status = FileStatus{};
      return errno == ENOENT ? 0 : errno;
    }
    status = status_of(info);
    return 0;
  }

  int status(FileHandle handle, FileStatus& status) override {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return errno;
    status = status_of(info);
    return 0;
  }

  int read_link(const std::string& path, std::string& target) override {
    std::string buffer(256, '\0');
    for (;;) {
      ssize_t got = ::readlink(path.c_str(), &buffer[0], buffer.size());
      if (got < 0) return errno;
      if (static_cast<std::size_t>(got) < buffer.size()) {
        target.assign(buffer.data(), static_cast<std::size_t>(got));
        return 0;
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  // The current folder as the system names it: a run started elsewhere
  // resolves the result to the same file.
  int full_path(const std::string& path, std::string& full) override {
    if (!path.empty() && path[0] == '/') {
      full = path;
      return 0;
    }
    std::string folder(256, '\0');
    while (::getcwd(&folder[0], folder.size()) == nullptr) {
      if (errno != ERANGE) return errno;
      folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    if (folder.empty() || folder.back() != '/') folder += '/';
    full = folder + path;
    return 0;
  }

  int real_path(const std::string& path, std::string& real) override {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return errno;
    real = resolved;
    std::free(resolved);
    return 0;
  }

  int open_list(const std::string& path, FileHandle& handle) override {
    int error = open_retrying(path, O_RDONLY, 0, handle);
    if (error != 0) return error;
    struct stat info {};
    if (::fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
      error = S_ISDIR(info.st_mode) ? EISDIR : errno;
      (void)::close(handle);
      handle = -1;
    }
    return error;
  }

  // O_NONBLOCK: a FIFO put in the file's place must not hold the run.
  int open_read(const std::string& path, FileHandle& handle) override {
    return open_retrying(path, O_RDONLY | O_NONBLOCK, 0, handle);
  }

  int probe_write(const std::string& path) override {
    FileHandle handle = -1;
    int error = open_retrying(path, O_WRONLY | O_NONBLOCK, 0, handle);
    if (error == 0) (void)::close(handle);
    return error;
  }

  // With the run's effective rights, as its calls will have.
  int probe_folder(const std::string& folder) override {
    return result_of(
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS));
  }

  int open_write(const std::string& path, FileHandle& handle,
                 bool& created) override {
    int error = create(path, handle);
    created = error == 0;
    if (error != EEXIST) return error;
    error = open_retrying(path, O_WRONLY, 0, handle);
    // O_EXCL refuses a symbolic link whose target does not exist yet;
    // following it creates that target.
    if (error == ENOENT) {
      error = open_retrying(path, O_WRONLY | O_CREAT, 0666, handle);
      created = error == 0;
    }
    return error;
  }

  // O_NONBLOCK: a FIFO at the name must not hold the run.
  int open_append(const std::string& path, FileHandle& handle) override {
    return open_retrying(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, 0666,
                         handle);
  }

  int create(const std::string& path, FileHandle& handle) override {
    return open_retrying(path, O_WRONLY | O_CREAT | O_EXCL, 0666, handle);
  }

  int read(FileHandle handle, char* buffer, std::size_t capacity,
           std::size_t& got) override {
    for (;;) {
      ssize_t read = ::read(handle, buffer, capacity);
      if (read >= 0) {
        got = static_cast<std::size_t>(read);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

  int write(FileHandle handle, const char* data, std::size_t size) override {
    return write_all(handle, data, size);
  }

  // Only root may give a file away; a member of the group may still set
  // that. The mode comes last, as a change of owner may clear its set-ID
  // bits.
  int take_owner_and_mode(FileHandle handle, const FileStatus& like) override {
    struct stat mine {};
    if (::fstat(handle, &mine) != 0) return errno;
    auto owner = static_cast<uid_t>(like.owner);
    auto group = static_cast<gid_t>(like.group);
    if (like.owner >= 0 && (mine.st_uid != owner || mine.st_gid != group) &&
        ::fchown(handle, owner, group) != 0) {
      int group_only = ::fchown(handle, static_cast<uid_t>(-1), group);
      (void)group_only;
    }
    if (::fchmod(handle, static_cast<mode_t>(like.mode)) == 0) return 0;
    int error = errno;
    // A file system that keeps no modes (a FAT or SMB share) refuses to
    // change one; a file that has the mode asked for needs no change.
    if (::fstat(handle, &mine) == 0 &&
        static_cast<std::uint32_t>(mine.st_mode & 07777) == like.mode) {
      return 0;
    }
    return error;
  }

  // A time before 1970 is negative: its nanoseconds still count forward
  // from a whole second, as futimens() takes them. The access time is set
  // too, to now: a FUSE share built on libfuse 2 drops a change of the
  // modification time alone without a word.
  int keep_time(FileHandle handle, const FileStatus& like) override {
    constexpr std::int64_t kSecond = 1000000000;
    std::int64_t seconds = like.modified / kSecond;
    std::int64_t nanoseconds = like.modified % kSecond;
    if (nanoseconds < 0) {
      nanoseconds += kSecond;
      --seconds;
    }
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(nanoseconds);
    return result_of(::futimens(handle, times));
  }

  int lock(FileHandle handle, bool& held) override {
    return lock_now(handle, held);
  }

  int truncate(FileHandle handle) override {
    return result_of(::ftruncate(handle, 0));
  }

  int sync(FileHandle handle) override { return result_of(::fsync(handle)); }

  // The error that a file system reports late (NFS, a full quota). After
  // EINTR the descriptor is closed all the same.
  int close(FileHandle handle) override {
    if (::close(handle) != 0 && errno != EINTR) return errno;
    return 0;
  }

  int link(const std::string& path, const std::string& link) override {
    return result_of(::link(path.c_str(), link.c_str()));
  }

  int rename(const std::string& from, const std::string& to) override {
    return result_of(::rename(from.c_str(), to.c_str()));
  }

  int remove(const std::string& path) override {
    return result_of(::unlink(path.c_str()));
  }

  int sync_folder(const std::string& folder) override {
    FileHandle handle = -1;
    int error = open_retrying(folder, O_RDONLY, 0, handle);
    if (error != 0) return error;
    error = result_of(::fsync(handle));
    (void)::close(handle);
    // Some file systems cannot sync a folder, and say so.
    return error == EINVAL || error == EBADF ? 0 : error;
  }

  // Opened for reading only, and made readable by everyone, whatever the
  // umask: a lock left by root then never stops a run by the board's
  // user. Never through a link, and never waiting: a FIFO planted at the
  // name would hold the open for ever, and a link would have the run lock
  // any file it leads to. A file system without locks leaves the file
  // unlocked.
  int try_lock(const std::string& path, FileHandle& handle,
               bool& held) override {
    held = false;
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK;
    int error = open_retrying(path, kFlags | O_CREAT | O_EXCL, 0644, handle);
    if (error == 0) {
      (void)::fchmod(handle, 0644);
    } else if (error == EEXIST) {
      error = open_retrying(path, kFlags, 0, handle);
    }
    if (error == ELOOP) return EINVAL;
    if (error != 0) return error;
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
      error = errno;
    } else if (!S_ISREG(info.st_mode)) {
      error = EINVAL;
    } else {
      error = lock_now(handle, held);
    }
    if (held || error != 0) {
      (void)::close(handle);
      handle = -1;
    }
    return error;
  }

  int list(const std::string& folder,
           std::vector<std::string>& names) override {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return errno;
    names.clear();
    errno = 0;
    while (struct dirent* entry = ::readdir(dir))
      names.emplace_back(entry->d_name);
    int error = errno;
    (void)::closedir(dir);
    return error;
  }

  std::string error_text(int error) const override {
    return system_error_text(error);
  }

  bool name_taken(int error) const override { return error == EEXIST; }
  int io_error() const override { return EIO; }
};

}  // namespace

std::string system_error_text(int code) { return std::strerror(code); }

int system_standard_input_status(FileStatus& status) {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return errno;
  status = status_of(info);
  return 0;
}

RunUser system_run_user() {
  return RunUser{static_cast<std::int64_t>(::geteuid()),
                 static_cast<std::int64_t>(::getegid())};
}

Disk& system_disk() {
  static PosixDisk files;
  return files;
}

}  // namespace korvant
