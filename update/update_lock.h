// The locks that keep two updates of the same files apart.
#ifndef KORVANT_UPDATE_UPDATE_LOCK_H_
#define KORVANT_UPDATE_UPDATE_LOCK_H_

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/disk.h"
#include "update/update_result.h"

namespace korvant {

// The moment `wait` from now, or the end of time for a wait too long to
// count: a sysop's "wait forever" waits.
std::chrono::steady_clock::time_point deadline_after(std::chrono::seconds wait);

// A file to lock: its path from the root, and its name as the sysop spelt
// it, for the line that tells of a lock that fails.
struct LockedFile {
  std::string path;
  std::string named;
};

// The lock of each file that a run replaces, held from take() until it is
// destroyed. All are taken at once or none is: a run that finds one held
// lets go of the others while it waits, so two runs that share some files
// never wait on each other for ever.
class HeldLocks {
 public:
  // The locks of an update of `ascii_bulletin` (a path from the root).
  HeldLocks(Disk& files, std::string ascii_bulletin)
      : files_(files), ascii_(std::move(ascii_bulletin)) {}
  ~HeldLocks();
  HeldLocks(const HeldLocks&) = delete;
  HeldLocks& operator=(const HeldLocks&) = delete;

  // Takes the lock file of each of `files`, the ASCII bulletin's first,
  // waiting until `deadline` for other updates to let them go, after
  // letting go of any held before; the refusal, which names `bulletin`,
  // when they cannot be had.
  std::optional<UpdateResult> take(
      std::vector<LockedFile> files,
      std::chrono::steady_clock::time_point deadline,
      const std::string& bulletin);
  // True when the lock of `file` is held, under this spelling or, once
  // take() has met it, another.
  bool holds(const std::string& file) const;
  // The files whose locks are held.
  const std::vector<std::string>& files() const { return held_files_; }
  // What each lock file is, to keep a target from being one.
  const std::vector<FileIdentity>& identities() const { return identities_; }

 private:
  void let_go();
  // True when the lock file `path` is one that this run holds; `lock` is
  // what stands there, kMissing for nothing that can be looked at.
  bool held_already(const std::string& path, FileStatus& lock);

  Disk& files_;
  std::string ascii_;
  std::vector<std::string> held_files_;
  // Other spellings of files whose locks are held.
  std::vector<std::string> aliases_;
  std::vector<FileHandle> handles_;
  std::vector<FileIdentity> identities_;
};

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_LOCK_H_
