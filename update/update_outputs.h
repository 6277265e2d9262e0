// The files that an update writes, one row each, the two bulletins first:
// the command line, its usage and help, the run and the tests all read
// them here, so that a new kind of file is a row and its sink.
#ifndef KORVANT_UPDATE_UPDATE_OUTPUTS_H_
#define KORVANT_UPDATE_UPDATE_OUTPUTS_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_sink.h"

namespace korvant {

// The bulletin whose bytes a file is made of.
enum class Source { kAscii, kAnsi };

struct Output {
  // As "--utf8"; none for a bulletin, which is named by its place after
  // the echolist.
  const char* option;
  // What the usage calls the file: "ASCII-BULLETIN", or for an option, its
  // value, "FILE".
  const char* usage;
  const char* role;  // what a refusal calls it: "the UTF-8 bulletin"
  Source source;
  // The sink that turns the bulletin's bytes into the file's, written to
  // `file`; none for a bulletin, which holds them as they are.
  std::unique_ptr<ByteSink> (*make_sink)(ByteSink& file);
  // What --help says of an option, after "also write"; a LF where a line
  // wraps. None for a bulletin.
  const char* help;
};

// Every row, in the order of the command line's usage: the ASCII bulletin
// at kAsciiRow, the ANSI one at kAnsiRow, then the options.
const std::vector<Output>& outputs();
constexpr std::size_t kAsciiRow = 0;
constexpr std::size_t kAnsiRow = 1;

// A file named for each row, or none: as a request holds them.
using OutputPaths = std::vector<std::optional<std::string>>;

// No file named for any row yet.
OutputPaths no_outputs();

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_OUTPUTS_H_
