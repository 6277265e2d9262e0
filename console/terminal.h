// The process's standard error as the program's console, and the rules that
// decide whether it shows colour.
#ifndef KORVANT_CONSOLE_TERMINAL_H_
#define KORVANT_CONSOLE_TERMINAL_H_

#include <cstddef>
#include <cstdio>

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

// colour_wanted() for the process's own standard error and environment.
bool stderr_wants_colour();

// Makes sure descriptors 0-2 are open, so that a bulletin created while one
// of them is closed can never be taken for the console, and keeps a closed
// pipe on the console from killing a conversion half-way.
void prepare_standard_streams();

}  // namespace korvant

#endif  // KORVANT_CONSOLE_TERMINAL_H_
