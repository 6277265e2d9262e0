// Replacing any number of files as one: each new file is written beside
// the one it replaces, and all are put in place, or none is. A crash
// between two renames is finished by the next run (update_recovery.h).
#ifndef KORVANT_UPDATE_UPDATE_TRANSACTION_H_
#define KORVANT_UPDATE_UPDATE_TRANSACTION_H_

#include <vector>

#include "io/disk.h"
#include "update/staged_file.h"
#include "update/update_record.h"
#include "update/update_result.h"

namespace korvant {

// Puts every staged file in place, first to last, or none. The old
// files are kept beside the targets until the last rename, and `record`,
// which already names each new file, then tells a run after a crash to
// finish the renames, or once one has failed, to put the old files back.
// Interrupts must be held by the caller. The staged files are closed.
UpdateResult commit(Disk& files, std::vector<StagedFile*> staged,
                    UpdateRecord& record);

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_TRANSACTION_H_
