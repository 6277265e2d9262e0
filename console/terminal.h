// Standard error as the program's terminal, and the rules that decide
// whether it shows colour.
#ifndef KORVANT_CONSOLE_TERMINAL_H_
#define KORVANT_CONSOLE_TERMINAL_H_

namespace korvant {

// Whether a console should carry color: only on a terminal, with NO_COLOR
// unset or empty, and TERM other than "dumb". Null strings mean unset.
bool color_wanted(bool is_terminal, const char* no_color, const char* term);

// Standard error as the terminal of one run: decides whether it shows
// colour and, where the terminal must be told to take colour sequences
// (the Windows console), tells it and puts it back at the end. While it
// lasts, a run in colour that is interrupted (SIGINT, SIGTERM, SIGHUP; on
// Windows Ctrl-C, Ctrl-Break, closing the console) first gives the terminal
// its own colour (and console mode) back, then ends as the signal would.
class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether color sequences may be written to standard error.
  bool color() const { return color_; }

 private:
  bool color_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;
  unsigned long saved_mode_ = 0;
  bool mode_changed_ = false;
#endif
};

}  // namespace korvant

#endif  // KORVANT_CONSOLE_TERMINAL_H_
