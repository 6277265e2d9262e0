// korvant's own run: its echolist and bulletins opened, known apart and
// locked, the conversion, and each failure told on the console.
#ifndef KORVANT_BULLETIN_CREATE_BULLETINS_H_
#define KORVANT_BULLETIN_CREATE_BULLETINS_H_

#include <optional>
#include <string>

#include "bulletin/exit_status.h"
#include "console/console.h"
#include "io/disk.h"

namespace korvant {

// Opens the echolist and the named bulletins and converts. A bulletin that
// is the echolist or the other bulletin, or that another run is writing, is
// refused before anything is truncated, and a bulletin this run created is
// removed again. Every failure is reported on the console; returns the exit
// status. Every file-system call goes through `disk`.
ExitStatus create_bulletins(Console& console, Disk& disk,
                            const std::string& echolist_path,
                            const std::optional<std::string>& ascii_path,
                            const std::optional<std::string>& ansi_path);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_CREATE_BULLETINS_H_
