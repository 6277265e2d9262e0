// The files that an update may write besides the two bulletins, one row
// each: the command line, its help, the run and the tests all read them
// here, so that a new kind of file is a row and its sink.
#ifndef KORVANT_UPDATE_UPDATE_OUTPUTS_H_
#define KORVANT_UPDATE_UPDATE_OUTPUTS_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_sink.h"
#include "update/update_bulletins.h"

namespace korvant {

// The bulletin whose bytes a file is made of.
enum class Source { kAscii, kAnsi };

struct ExtraOutput {
  const char* option;                               // as "--utf8"
  std::optional<std::string> UpdateRequest::*file;  // where a request names it
  const char* role;  // what a refusal calls it: "the UTF-8 bulletin"
  Source source;
  // The sink that turns the bulletin's bytes into the file's, written to
  // `file`.
  std::unique_ptr<ByteSink> (*make_sink)(ByteSink& file);
  // What --help says of it, after "also write"; a LF where a line wraps.
  const char* help;
};

// Every row, in the order of the command line's usage.
const std::vector<ExtraOutput>& extra_outputs();

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_OUTPUTS_H_
