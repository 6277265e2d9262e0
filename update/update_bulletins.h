// The nightly update: the new bulletins converted beside the old ones and
// put in their place only when every one of them is whole.
#ifndef KORVANT_UPDATE_UPDATE_BULLETINS_H_
#define KORVANT_UPDATE_UPDATE_BULLETINS_H_

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "io/disk.h"
#include "update/update_outputs.h"
#include "update/update_result.h"

namespace korvant {

// How long an update waits for another of the same bulletins unless told.
constexpr std::chrono::seconds kDefaultWait{600};

// What an update is asked to do.
struct UpdateRequest {
  std::string echolist;  // the new echolist
  // The file of each row of outputs() that is asked for: the ASCII
  // bulletin's always.
  OutputPaths files = no_outputs();
  bool force = false;              // put a broken-looking list in place
  bool check = false;              // check and convert, and change nothing
  std::optional<std::string> log;  // the log to append the run's line to
  std::chrono::seconds wait = kDefaultWait;  // for another update
};

// What a finished update has to say: a repair of the last one, if it made
// one, then how this one ended.
struct UpdateReport {
  std::string repaired;  // the line about the repair, or empty
  UpdateResult result;   // how this update ended
  // The files, as named, that this update put in place, and those that
  // held the new bytes already; both empty unless it succeeded.
  std::vector<std::string> replaced;
  std::vector<std::string> unchanged;
};

// Converts the request's echolist into new files beside the bulletins,
// then puts them all in place, or none. Whatever fails, is refused or
// interrupted before the renames begin, every bulletin stays as it was;
// an interrupt during the renames waits for their end. A bulletin whose
// new bytes are its old ones is left alone. `console` shows the
// conversion.
UpdateReport update_bulletins(Console& console, const UpdateRequest& request,
                              Disk& files = system_disk());

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_BULLETINS_H_
