// The nightly update: a new pair of bulletins converted beside the old
// ones and put in their place only when it is whole.
#ifndef KORVANT_BULLETIN_BULLETIN_UPDATE_H_
#define KORVANT_BULLETIN_BULLETIN_UPDATE_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "bulletin/exit_status.h"
#include "console/console.h"
#include "io/byte_source.h"

namespace korvant {

// What an update is asked to do.
struct UpdateRequest {
  std::string echolist;             // the new echolist
  std::string ascii;                // the ASCII bulletin to replace
  std::optional<std::string> ansi;  // the ANSI bulletin to replace, if any
  bool force = false;               // put a list that looks broken in place
  std::chrono::seconds wait{600};   // how long another update is waited for
};

// How an update ended: the status, and for a failure the one line that
// says why, without its LF.
struct UpdateResult {
  ExitStatus status = kSuccess;
  std::string message;
};

// The lock file that keeps two updates of `ascii_bulletin` apart.
std::string update_lock_path(const std::string& ascii_bulletin);

// Entry lines in a bulletin or an echolist read from `source`, by the same
// rules that make a line an entry when it is converted.
std::uint64_t count_entry_lines(ByteSource& source);

// Converts the request's echolist into temporary files beside the
// bulletins, then renames them over the bulletins: ASCII first, then ANSI.
// Whatever fails, is refused or interrupted, the old bulletins stay as they
// were and no temporary file is left. `console` shows the conversion.
UpdateResult update_bulletins(Console& console, const UpdateRequest& request);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_BULLETIN_UPDATE_H_
