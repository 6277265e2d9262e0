#include "console/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "io/system_text.h"
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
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
  (void)_setmode(_fileno(stream_), _O_BINARY);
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

#ifdef _WIN32

// Only a console handle answers GetConsoleMode; _isatty() would also take
// the NUL device for a terminal.
TerminalSession::TerminalSession() : handle_(GetStdHandle(STD_ERROR_HANDLE)) {
  DWORD mode = 0;
  bool console = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
                 GetConsoleMode(handle_, &mode) != 0;
  if (!colour_wanted(console, std::getenv("NO_COLOR"), std::getenv("TERM"))) {
    return;
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    colour_ = true;
    return;
  }
  // Consoles older than Windows 10 refuse the mode and get no colour.
  if (SetConsoleMode(handle_, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    saved_mode_ = mode;
    mode_changed_ = true;
    colour_ = true;
  }
}

TerminalSession::~TerminalSession() {
  if (mode_changed_) (void)SetConsoleMode(handle_, saved_mode_);
}

std::string console_text(const std::string& path) {
  // Without a console of its own the process writes for one that shows the
  // OEM code page, as a redirected CRT stream would.
  UINT code_page = GetConsoleOutputCP();
  if (code_page == 0) code_page = GetOEMCP();
  return text_in_code_page(wide_from_utf8(path), code_page);
}

// The CRT marks descriptors 0-2 as in use even when the process has no
// standard handles, and there is no SIGPIPE.
void prepare_standard_streams() {}

#else

TerminalSession::TerminalSession()
    : colour_(colour_wanted(isatty(STDERR_FILENO) != 0, std::getenv("NO_COLOR"),
                            std::getenv("TERM"))) {}

std::string console_text(const std::string& path) { return path; }

void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() hands out the lowest free descriptor, which is this one.
      if (open("/dev/null", O_RDWR) == -1) std::abort();
    }
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
}

#endif

}  // namespace korvant
