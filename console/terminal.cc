#include "console/terminal.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <unistd.h>
#endif

namespace korvant {

bool color_wanted(bool is_terminal, const char* no_color, const char* term) {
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
  if (!color_wanted(console, std::getenv("NO_COLOR"), std::getenv("TERM"))) {
    return;
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    color_ = true;
    return;
  }
  // Consoles older than Windows 10 refuse the mode and get no colour.
  if (SetConsoleMode(handle_, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    saved_mode_ = mode;
    mode_changed_ = true;
    color_ = true;
  }
}

TerminalSession::~TerminalSession() {
  if (mode_changed_) (void)SetConsoleMode(handle_, saved_mode_);
}

#else

TerminalSession::TerminalSession()
    : color_(color_wanted(isatty(STDERR_FILENO) != 0, std::getenv("NO_COLOR"),
                          std::getenv("TERM"))) {}

#endif

}  // namespace korvant
