#include "console/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#endif

namespace korvant {

StandardStreamSink::StandardStreamSink(std::FILE* stream) : stream_(stream) {
#ifdef _WIN32
  // The stream must never turn LF into CR LF; the messages say where the
  // cursor goes, and the help text reads the same on every system.
  _setmode(_fileno(stream_), _O_BINARY);
#endif
}

bool StandardStreamSink::write(const char* data, std::size_t size) {
  return std::fwrite(data, 1, size, stream_) == size &&
         std::fflush(stream_) == 0;
}

bool StandardStreamSink::close() { return std::fflush(stream_) == 0; }

bool colour_wanted(bool is_terminal, const char* no_color, const char* term) {
  if (!is_terminal) return false;
  if (no_color != nullptr && no_color[0] != '\0') return false;
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

bool stderr_wants_colour() {
#ifdef _WIN32
  bool is_terminal = _isatty(_fileno(stderr)) != 0;
  if (is_terminal) {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode) ||
        !SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      return false;
    }
  }
#else
  bool is_terminal = isatty(STDERR_FILENO) != 0;
#endif
  return colour_wanted(is_terminal, std::getenv("NO_COLOR"),
                       std::getenv("TERM"));
}

void prepare_standard_streams() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() hands out the lowest free descriptor, which is this one.
      if (open("/dev/null", O_RDWR) == -1) std::abort();
    }
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace korvant
