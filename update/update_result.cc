/*
 * Words a failed run's one-line message: kept_system_failure() turns the error into text, then
 * kept_failure() joins path, reason and ending.
 */
#include "update/update_result.h"

namespace korvant {

// Starts with its own "; ", so a reason needs no closing punctuation.
const char* const kKeptWords = "; the old bulletins were kept";

UpdateResult kept_failure(int status, const std::string& path,
                          const std::string& reason) {
  return UpdateResult{status, path + ": " + reason + kKeptWords};
}

UpdateResult kept_system_failure(Disk& files, int status,
                                 const std::string& path, int error) {
  return kept_failure(status, path, files.error_text(error));
}

}  // namespace korvant
