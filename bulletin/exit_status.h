// How a run ends: the exit statuses that scripts test, and the message
// that names a failure on the console.
#ifndef KORVANT_BULLETIN_EXIT_STATUS_H_
#define KORVANT_BULLETIN_EXIT_STATUS_H_

#include <string>

#include "console/console.h"

namespace korvant {

// Exit status of the programs, as scripts test it.
enum ExitStatus : int {
  kSuccess = 0,                 // both bulletins complete
  kInsufficientParameters = 1,  // no echolist named
  kCannotOpen = 2,              // a file could not be opened or created
  kCannotReadOrWrite = 3,       // the echolist or a bulletin failed mid-run
  kLooksIncomplete = 4,         // korvant-update: the new list was kept out
  kUpdateHeld = 5,              // korvant-update: another update holds them
};

// Shows "<what> <path>" in red with two bells, as every failure is shown,
// and returns `status`.
ExitStatus report_failure(Console& console, const char* what,
                          const std::string& path, ExitStatus status);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_EXIT_STATUS_H_
