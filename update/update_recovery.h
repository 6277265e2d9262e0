// What the next run does with the record that a crashed one left: it
// finishes the renames or puts the old files back, as the record tells,
// and removes every leftover beside its own targets.
#ifndef KORVANT_UPDATE_UPDATE_RECOVERY_H_
#define KORVANT_UPDATE_UPDATE_RECOVERY_H_

#include <optional>
#include <string>
#include <vector>

#include "io/disk.h"
#include "update/update_result.h"
#include "update/update_target.h"

namespace korvant {

// What the record `record` that a crash left names, to be locked before it
// is dealt with, into `targets`: nothing where there is none or it cannot
// be read. A refusal, which names the record as `named`, when it is no
// record that a run of this program wrote: one that a user other than
// root and the run's own can write, or one that names anything but a
// hidden file of this program beside its target, in the target's folder.
std::optional<UpdateResult> record_targets(Disk& files,
                                           const std::string& record,
                                           const std::string& named,
                                           std::vector<std::string>& targets);

// Finishes what a crash cut off, as its record `record` tells: the renames
// of a commit, or the putting back of a failed one; removes the files it
// names that were never put in place, then every temporary file that an
// earlier run left beside the `targets`. The caller holds the lock of
// every file the record names and of every target, so none is in use. The
// message says what was repaired; a status other than kSuccess means the
// repair failed and the run must not go on.
// The record is refused as record_targets() refuses it, touching nothing.
UpdateResult recover(Disk& files, const std::string& record,
                     const std::string& named,
                     const std::vector<Target>& targets);

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_RECOVERY_H_
