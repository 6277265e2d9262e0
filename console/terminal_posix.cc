#include <cstdlib>

#include <unistd.h>

#include "console/terminal.h"

namespace korvant {

TerminalSession::TerminalSession(bool watch_interrupts)
    : terminal_(isatty(STDERR_FILENO) != 0),
      color_(color_wanted(terminal_, std::getenv("NO_COLOR"),
                          std::getenv("TERM"))) {
  if (color_ || watch_interrupts) interrupts_.emplace(color_);
}

TerminalSession::~TerminalSession() = default;

}  // namespace korvant
