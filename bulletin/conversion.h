// The conversion that both programs run: one echolist turned into up to
// two bulletins in a single pass, with its progress on the console.
#ifndef KORVANT_BULLETIN_CONVERSION_H_
#define KORVANT_BULLETIN_CONVERSION_H_

#include <cstdint>
#include <optional>

#include "bulletin/bulletin_pair.h"
#include "bulletin/dos_text_reader.h"
#include "console/console.h"
#include "io/byte_sink.h"
#include "io/byte_source.h"

namespace korvant {

// How a conversion over already opened streams ended. The closing rules
// are written to every bulletin that still takes bytes in each case.
enum class ConversionOutcome {
  kDone,         // every byte of the echolist reached every bulletin
  kReadFailed,   // the echolist could not be read to its end
  kWriteFailed,  // the echolist was read, but a bulletin refused a write
};

// What a conversion gave.
struct Conversion {
  ConversionOutcome outcome = ConversionOutcome::kDone;  // how it ended
  std::uint64_t entry_lines = 0;  // entries of the body laid out
  bool last_line_ended = true;    // the body's last line has its LF
};

// Converts everything `reader` gives into `pair`: header, body and closing
// rule. `size` is the echolist's length when known; without it no
// percentage is shown. A read failure ends the body as the end of the
// echolist would; a bulletin that refuses a write is written no more,
// while the other one is finished.
Conversion convert_echolist(Console& console, DosTextReader& reader,
                            BulletinPair& pair,
                            std::optional<std::uint64_t> size);

// What a run over opened files did: the conversion, and for each bulletin
// whether every byte reached it and it closed.
struct RunReport {
  Conversion conversion;    // how the conversion ended
  bool ascii_whole = true;  // the ASCII bulletin, if any, is whole
  bool ansi_whole = true;   // the ANSI bulletin, if any, is whole
};

// Converts `echolist`, `size` bytes long when known, into whichever of
// `ascii` and `ansi` are given, as DOS text, and closes them. Each program
// tells its own way of what failed.
RunReport run_conversion(Console& console, ByteSource& echolist,
                         std::optional<std::uint64_t> size, ByteSink* ascii,
                         ByteSink* ansi);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_CONVERSION_H_
