// The log that --log keeps: one dated line a run, appended, for a board
// whose cron mail goes nowhere.
#ifndef KORVANT_UPDATE_UPDATE_LOG_H_
#define KORVANT_UPDATE_UPDATE_LOG_H_

#include <ctime>
#include <optional>
#include <string>

#include "io/disk.h"
#include "update/update_bulletins.h"

namespace korvant {

// The line of one run at `when`, with its LF: the time in UTC, the
// status, the files replaced and those left as they were, then the
// lines that the run printed, each name's controls shown as escapes.
std::string log_line(std::time_t when, const UpdateReport& report);

// Appends `line` to the log `path` in one write, so that the lines of
// runs that share the log never mix. A log in a folder that others can
// write is refused, as the run's own files are. The line to print when it
// could not be written; nothing when it was.
std::optional<std::string> append_to_log(Disk& files, const std::string& path,
                                         const std::string& line);

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_LOG_H_
