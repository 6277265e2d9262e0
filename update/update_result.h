// How a run of the update ended, and the words of a refusal or failure
// that left every file as it was.
#ifndef KORVANT_UPDATE_UPDATE_RESULT_H_
#define KORVANT_UPDATE_UPDATE_RESULT_H_

#include <string>

#include "io/disk.h"
#include "update/update_status.h"

namespace korvant {

// How an update ended: the status, and the one line that says what
// happened, without its LF (empty for a quiet success).
struct UpdateResult {
  int status = kSuccess;  // an ExitStatus or an UpdateStatus
  std::string message;
};

// The line that ends every refusal or failure that left each file as it
// was.
extern const char* const kKeptWords;

// `path: reason; the old bulletins were kept`, with `status`.
UpdateResult kept_failure(int status, const std::string& path,
                          const std::string& reason);

// kept_failure() with the words that `files` has for `error`.
UpdateResult kept_system_failure(Disk& files, int status,
                                 const std::string& path, int error);

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_RESULT_H_
