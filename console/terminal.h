// The process's standard streams as the program's console, and the rules
// that decide whether it shows colour.
#ifndef KORVANT_CONSOLE_TERMINAL_H_
#define KORVANT_CONSOLE_TERMINAL_H_

#include <cstddef>
#include <cstdio>
#include <string>

#include "io/byte_sink.h"

namespace korvant {

// Writes bytes to one of the process's standard streams (standard error for
// the console, standard output for --help), untranslated.
class StandardStreamSink : public ByteSink {
 public:
  explicit StandardStreamSink(std::FILE* stream);
  bool write(const char* data, std::size_t size) override;
  bool close() override;

 private:
  std::FILE* stream_;
};

// Whether a console should carry colour: only on a terminal, with NO_COLOR
// unset or empty, and TERM other than "dumb". Null strings mean unset.
bool colour_wanted(bool is_terminal, const char* no_color, const char* term);

// Standard error as the terminal of one run: decides whether it shows
// colour and, where the terminal must be told to take colour sequences
// (the Windows console), tells it and puts it back at the end.
class TerminalSession {
 public:
  TerminalSession();
#ifdef _WIN32
  ~TerminalSession();
#else
  ~TerminalSession() = default;
#endif
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether colour sequences may be written to standard error.
  bool colour() const { return colour_; }

 private:
  bool colour_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;
  unsigned long saved_mode_ = 0;
  bool mode_changed_ = false;
#endif
};

// `path` (UTF-8) in the bytes the console shows as that path: unchanged on
// POSIX systems, in the console's code page on Windows.
std::string console_text(const std::string& path);

// Makes sure descriptors 0-2 are open, so that a bulletin created while one
// of them is closed can never be taken for the console, and keeps a closed
// pipe on the console from killing a conversion half-way.
void prepare_standard_streams();

}  // namespace korvant

#endif  // KORVANT_CONSOLE_TERMINAL_H_
