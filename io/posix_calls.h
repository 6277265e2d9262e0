// The POSIX calls that both programs' file layers make alike, in one
// place: an open, a whole write and a close that each survive a signal,
// and which kinds of file a second name may clobber.
#ifndef KORVANT_IO_POSIX_CALLS_H_
#define KORVANT_IO_POSIX_CALLS_H_

#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace korvant::posix {

// Opens `path`, again after EINTR; never into the caller's controlling
// terminal, never inherited by a child. The descriptor, or -1 with errno.
inline int open_retrying(const char* path, int flags, mode_t mode = 0) {
  for (;;) {
    int descriptor = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
}

// Writes all `size` bytes; 0 or the error. A write that takes nothing (a
// broken share) would be tried for ever, and is an EIO.
inline int write_all(int descriptor, const char* data, std::size_t size) {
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

// Closes `descriptor`; 0 or the error that a file system reports late
// (NFS, a full quota). After EINTR the descriptor is closed all the same.
inline int close_reporting(int descriptor) {
  if (::close(descriptor) != 0 && errno != EINTR) return errno;
  return 0;
}

// True for a file whose bytes another name may read or write: a regular
// file, a FIFO or a socket. A device may stand for several files at once.
inline bool is_exclusive(mode_t mode) {
  return S_ISREG(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

}  // namespace korvant::posix

#endif  // KORVANT_IO_POSIX_CALLS_H_
