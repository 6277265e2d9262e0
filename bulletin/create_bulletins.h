// The conversion run: one echolist turned into up to two bulletins in a
// single pass, with its progress on the console.
#ifndef KORVANT_BULLETIN_CREATE_BULLETINS_H_
#define KORVANT_BULLETIN_CREATE_BULLETINS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "bulletin/bulletin_pair.h"
#include "bulletin/dos_text_reader.h"
#include "bulletin/exit_status.h"
#include "console/console.h"
#include "io/byte_sink.h"
#include "io/files.h"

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

// Opens the echolist and the named bulletins and converts. A bulletin that
// is the echolist or the other bulletin, or that another run is writing, is
// refused before anything is truncated, and a bulletin this run created is
// removed again. Every failure is reported on the console; returns the exit
// status.
ExitStatus create_bulletins(Console& console, const std::string& echolist_path,
                            const std::optional<std::string>& ascii_path,
                            const std::optional<std::string>& ansi_path);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_CREATE_BULLETINS_H_
