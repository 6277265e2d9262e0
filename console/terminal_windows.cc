#include <windows.h>

#include <cstdlib>

#include "console/terminal.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace korvant {

// Only a console handle answers GetConsoleMode; _isatty() would also take
// the NUL device for a terminal.
TerminalSession::TerminalSession(bool watch_interrupts)
    : handle_(GetStdHandle(STD_ERROR_HANDLE)) {
  DWORD mode = 0;
  terminal_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
              GetConsoleMode(handle_, &mode) != 0;
  if (color_wanted(terminal_, std::getenv("NO_COLOR"), std::getenv("TERM"))) {
    color_ = true;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
      // Consoles older than Windows 10 refuse the mode and get no colour.
      if (SetConsoleMode(handle_, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        saved_mode_ = mode;
        mode_changed_ = true;
        restore_mode_on_interrupt(handle_, mode);
      } else {
        color_ = false;
      }
    }
  }
  if (color_ || watch_interrupts) interrupts_.emplace(color_);
}

TerminalSession::~TerminalSession() {
  interrupts_.reset();
  if (mode_changed_) (void)SetConsoleMode(handle_, saved_mode_);
}

}  // namespace korvant
