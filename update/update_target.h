// A file that the update replaces, as the run finds it: followed to the
// file its name leads to, and checked before anything is made.
#ifndef KORVANT_UPDATE_UPDATE_TARGET_H_
#define KORVANT_UPDATE_UPDATE_TARGET_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "io/disk.h"
#include "update/update_result.h"

namespace korvant {

struct Output;

// One file that the update replaces.
struct Target {
  std::string role;   // what it is, as "the ASCII bulletin"
  std::string named;  // as the command line names it
  std::string path;   // the file itself, links followed
  FileStatus old;     // what stands there now
  // The row of the table of outputs that says what it holds.
  const Output* output = nullptr;
};

// What follow_links() asks of each name on the way, once it has looked at
// it: a refusal ends the walk.
using NameCheck = std::function<std::optional<UpdateResult>(
    const std::string& path, const FileStatus& status)>;

// Follows the links from `named`, as a path from the root, to the name
// they end at, which may not exist yet: `path` and `status` are that name
// and what stands there. `check`, where given, is asked of every name on
// the way, the last included. A refusal when a name cannot be followed.
std::optional<UpdateResult> follow_links(Disk& files, const std::string& named,
                                         std::string& path, FileStatus& status,
                                         const NameCheck& check = nullptr);

// Follows the links from `named` to the file they lead to, which may not
// exist yet. A refusal when the name cannot be followed, and with
// `own_folders`, when a folder that it passes through or ends in can be
// written by someone other than root and the run's user.
std::optional<UpdateResult> resolve_target(Disk& files,
                                           const std::string& named,
                                           Target& target,
                                           bool own_folders = false);

// Refuses a target that is no regular file, or cannot be written by this
// run, and with `links`, one that has other names. The files that a crash
// left are other names until the next run has dealt with them.
std::optional<UpdateResult> refuse_unsafe_target(Disk& files,
                                                 const Target& target,
                                                 bool links);

// Reads the file at `path` into `text`, to its end or, a block at a time,
// until it holds more than `limit` bytes: 0, or the error of the open or
// of the read that failed, after what came before it.
int read_start(Disk& files, const std::string& path, std::size_t limit,
               std::string& text);

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_TARGET_H_
