#include "io/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace korvant {

namespace {

// Where there is no /dev/null (a static program in an empty root), the
// reading end of a pipe whose writing end is closed: it reads as empty and
// refuses writes, as /dev/null opened for reading does. Each call hands
// out the lowest free descriptor, which is `fd`.
bool reopen_closed(int fd) {
  if (open("/dev/null", O_RDONLY) == fd) return true;
  int ends[2];
  if (pipe(ends) != 0) return false;
  if (ends[0] != fd) return false;
  // Another closed standard descriptor may have taken the writing end; the
  // loop comes to it next.
  (void)close(ends[1]);
  return true;
}

}  // namespace

// A closed stream stays closed in effect: reopened for reading only, it
// refuses every write, so that `--help >&-` fails as a full disk would
// instead of passing for success.
void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && !reopen_closed(fd)) {
      // Nothing can stand in for it, and nothing has been touched yet.
      static const char kWords[] =
          "a closed standard descriptor cannot be reopened\n";
      ssize_t ignored = write(STDERR_FILENO, kWords, sizeof kWords - 1);
      (void)ignored;
      std::_Exit(2);
    }
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace korvant
