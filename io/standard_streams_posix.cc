#include "io/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace korvant {

// A closed stream stays closed in effect: reopened for reading only, it
// refuses every write, so that `--help >&-` fails as a full disk would
// instead of passing for success.
void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() hands out the lowest free descriptor, which is this one.
      if (open("/dev/null", O_RDONLY) != fd) std::abort();
    }
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace korvant
