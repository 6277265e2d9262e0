// Who besides the run can change what a path leads to. A run never does,
// with its own rights, what the other users who can write the folders it
// works in could not do themselves: it works only in folders that no one
// but root and its own user can write, and it reads a file that lies
// behind another user's folder only when that user owns it.
#ifndef KORVANT_UPDATE_FOLDER_TRUST_H_
#define KORVANT_UPDATE_FOLDER_TRUST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/disk.h"
#include "update/update_result.h"

namespace korvant {

// What a walk from the root to a folder found.
struct FolderWalk {
  // The error of a call that failed, with the path it was made on.
  int error = 0;
  std::string failed;
  // The first folder on the way that someone other than root and the
  // run's user can write (its links followed), or empty, and the words for
  // who can write it ("user 1001", "group 50", "everyone").
  std::string foreign;
  std::string writers;
  // The owner of every such folder on the way.
  std::vector<std::int64_t> foreign_owners;
};

// Walks from the root to `folder`, each name and link on the way, and
// notes each folder there that others than root and the run's user can
// write. A sticky folder that others can write (/tmp) is passed only
// into a folder or link of root's or the run's user, which no one else
// may rename. The walk stops, finding nothing, at a name that is missing
// or no folder: the calls on that path fail by themselves.
FolderWalk walk_to_folder(Disk& files, const std::string& folder);

// The refusal of `folder` to work in, when others can write it or a
// folder above that leads to it.
std::optional<UpdateResult> refuse_foreign_folder(Disk& files,
                                                  const std::string& folder);

// Refuses a list that is no regular file, unless it is the run's own
// standard input, a pipe or device that the caller chose.
std::optional<UpdateResult> refuse_list_kind(Disk& files,
                                             const std::string& named,
                                             const FileStatus& file);

// Follows `named`, the echolist, to the file it leads to, into `file`,
// and refuses one that is no regular file (a FIFO or a device would hold
// or flood the run) as refuse_list_kind() does, or that lies behind a folder
// that another user can write without being that user's own, or is reached
// through a link of anyone else's there: the run must not read for that user
// what he could not read himself. A name that leads nowhere is left to the
// open.
std::optional<UpdateResult> refuse_borrowed_list(Disk& files,
                                                 const std::string& named,
                                                 FileStatus& file);

}  // namespace korvant

#endif  // KORVANT_UPDATE_FOLDER_TRUST_H_
