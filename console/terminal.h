// Standard error as the programs' terminal, and the rules that decide
// whether it shows colour.
#ifndef KORVANT_CONSOLE_TERMINAL_H_
#define KORVANT_CONSOLE_TERMINAL_H_

#include <optional>

#include "console/interrupts.h"

namespace korvant {

// Whether a console should carry color: only on a terminal, with NO_COLOR
// unset or empty, and TERM other than "dumb". Null strings mean unset.
bool color_wanted(bool is_terminal, const char* no_color, const char* term);

// Standard error as the terminal of one run: decides whether it shows
// colour and, where the terminal must be told to take colour sequences
// (the Windows console), tells it and puts it back at the end. While it
// lasts, a run in colour that is interrupted gives the terminal its own
// colour (and console mode) back first (see InterruptHandling).
class TerminalSession {
 public:
  // `watch_interrupts`: handle interrupts even without colour, so that the
  // files given to remove_on_interrupt() go.
  explicit TerminalSession(bool watch_interrupts = false);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether standard error is a terminal.
  bool is_terminal() const { return terminal_; }
  // Whether color sequences may be written to standard error.
  bool color() const { return color_; }

 private:
  bool terminal_ = false;
  bool color_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;
  unsigned long saved_mode_ = 0;
  bool mode_changed_ = false;
#endif
  std::optional<InterruptHandling> interrupts_;
};

}  // namespace korvant

#endif  // KORVANT_CONSOLE_TERMINAL_H_
