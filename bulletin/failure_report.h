// The message that names a failure on the console, as every failure of a
// conversion is shown.
#ifndef KORVANT_BULLETIN_FAILURE_REPORT_H_
#define KORVANT_BULLETIN_FAILURE_REPORT_H_

#include <string>

#include "bulletin/exit_status.h"
#include "console/console.h"

namespace korvant {

// Shows "<what> <path>" in red with two bells, and returns `status`.
ExitStatus report_failure(Console& console, const char* what,
                          const std::string& path, ExitStatus status);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_FAILURE_REPORT_H_
