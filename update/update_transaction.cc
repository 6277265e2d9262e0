#include "update/update_transaction.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "update/update_names.h"

namespace korvant {
namespace {

constexpr int kNameTries = 100;
constexpr std::size_t kBlock = 1 << 16;

// Copies the old file `from`, as `old` tells of it, to the new name `to`,
// bytes on the disk: with its mode, its owner and group where the run may
// set them, and its time, so that the copy put back is the old file.
int copy_file(Disk& files, const std::string& from, const FileStatus& old,
              const std::string& to) {
  FileHandle in = -1;
  FileHandle out = -1;
  int error = files.open_read(from, in);
  if (error != 0) return error;
  error = files.create(to, out);
  if (error != 0) {
    (void)files.close(in);
    return error;
  }
  error = files.take_owner_and_mode(out, old);
  std::unique_ptr<char[]> block(new char[kBlock]);
  for (std::size_t got = 1; error == 0 && got > 0;) {
    error = files.read(in, block.get(), kBlock, got);
    if (error == 0 && got > 0) error = files.write(out, block.get(), got);
  }
  (void)files.close(in);
  // The bytes reach the file first: a share that writes them back late
  // (FUSE, SMB) would give it a new time after the old one was set.
  if (error == 0) error = files.sync(out);
  if (error == 0) error = files.keep_time(out, old);
  if (error == 0) error = files.sync(out);
  int closed = files.close(out);
  if (error == 0) error = closed;
  if (error != 0) (void)files.remove(to);
  return error;
}

// A second name for the old file, or where the file system has none, or
// refuses one to a file of another user, a copy; `backup` its name. Each
// name is written in the record before it is made; `record_failed` tells
// that the record's write failed.
int save_old(Disk& files, const Target& target, UpdateRecord& record,
             std::string& backup, bool& record_failed) {
  int error = 0;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    error = record.name_file(RecordLine{RecordStep::kSaved, target.path, ""},
                             attempt > 0, backup);
    if (error != 0) {
      record_failed = true;
      break;
    }
    error = files.link(target.path, backup);
    if (error == 0) return 0;
    if (files.name_taken(error)) continue;
    error = copy_file(files, target.path, target.old, backup);
    if (!files.name_taken(error)) break;
  }
  if (error != 0) backup.clear();
  return error;
}

// Syncs each folder that holds a new file, once: 0, or the first error
// with its folder in `failed`.
int sync_staged_folders(Disk& files, const std::vector<StagedFile*>& staged,
                        std::string& failed) {
  std::vector<std::string> synced;
  for (const StagedFile* file : staged) {
    std::string folder = folder_to_open(file->path());
    if (std::find(synced.begin(), synced.end(), folder) != synced.end()) {
      continue;
    }
    if (int error = files.sync_folder(folder)) {
      failed = folder;
      return error;
    }
    synced.push_back(folder);
  }
  return 0;
}

// Puts back the targets before `failed`, each as it was before the commit.
// The first target that cannot be put back, or -1.
int take_back(Disk& files, const std::vector<StagedFile*>& staged,
              std::vector<std::string>& backups, std::size_t failed,
              int& error) {
  int stuck = -1;
  for (std::size_t i = failed; i-- > 0;) {
    const Target& target = staged[i]->target();
    int undone = 0;
    if (!backups[i].empty()) {
      undone = files.rename(backups[i], target.path);
      if (undone == 0) backups[i].clear();
    } else if (target.old.kind == FileKind::kMissing) {
      undone = files.remove(target.path);
    }
    if (undone != 0 && stuck < 0) {
      stuck = static_cast<int>(i);
      error = undone;
    }
    (void)files.sync_folder(folder_to_open(target.path));
  }
  return stuck;
}

// Two names of the run that are one file: the later one, and what it is.
struct Clash {
  std::string named;
  std::string words;
};

// Two names that did not exist may still be one file (a folder that
// ignores case): the file just placed shows it under the later name.
std::optional<Clash> later_name_of(Disk& files,
                                   const std::vector<StagedFile*>& staged,
                                   std::size_t placed) {
  FileStatus mine;
  if (files.status(staged[placed]->target().path, mine) != 0) {
    return std::nullopt;
  }
  for (std::size_t j = placed + 1; j < staged.size(); ++j) {
    const Target& later = staged[j]->target();
    FileStatus there;
    if (later.old.kind == FileKind::kMissing &&
        files.status(later.path, there) == 0 &&
        same_file(there.identity, mine.identity)) {
      return Clash{later.named, "is " + staged[placed]->target().role +
                                    " under another name"};
    }
  }
  return std::nullopt;
}

// What a commit that gave up says when the placed target `stuck` could
// not be put back (`error`): `reason`, the line of what went wrong, then
// that `stuck` is new while `rest` are old. The record stays, and the next
// run puts it back.
UpdateResult left_half_done(Disk& files, const std::string& reason,
                            const StagedFile& stuck, int error,
                            const std::string& rest) {
  return UpdateResult{kCannotReadOrWrite,
                      reason + "; " + stuck.target().named +
                          " could not be put back (" + files.error_text(error) +
                          "): it is new while " + rest + " old"};
}

// The old files saved, the new ones that are not in place yet, and the
// record: what a commit that gives up, or has finished, leaves to remove.
class CommitFiles {
 public:
  CommitFiles(Disk& files, std::vector<StagedFile*>& staged,
              UpdateRecord& record)
      : files_(files),
        staged_(staged),
        record_(record),
        backups_(staged.size()) {}

  std::vector<std::string>& backups() { return backups_; }

  // Removes what is left of the commit. The record goes last, once the
  // removals of what it names last: a power cut must not bring back a
  // file that no record names.
  UpdateResult end(UpdateResult result) {
    bool gone = true;
    for (StagedFile* file : staged_) gone = file->discard() && gone;
    for (const std::string& backup : backups_) {
      if (!backup.empty() && files_.remove(backup) != 0) gone = false;
    }
    if (!gone || record_.remove() != 0) {
      // The next run removes what could not be.
      record_.keep();
    }
    return result;
  }

  // Leaves every file as it stands, for the next run to finish as the
  // record tells.
  UpdateResult leave(UpdateResult result) {
    for (StagedFile* file : staged_) file->placed();
    record_.keep();
    return result;
  }

 private:
  Disk& files_;
  std::vector<StagedFile*>& staged_;
  UpdateRecord& record_;
  std::vector<std::string> backups_;
};

// Makes the decision `step` last before the step it names begins.
int decide(UpdateRecord& record, RecordStep step) {
  int error = record.add(RecordLine{step, "", ""});
  return error != 0 ? error : record.make_lasting();
}

// Saves every old file but the last target's, which needs no saving: once
// its rename is done, the commit is.
std::optional<UpdateResult> save_old_files(
    Disk& files, const std::vector<StagedFile*>& staged, UpdateRecord& record,
    std::vector<std::string>& backups) {
  for (std::size_t i = 0; i + 1 < staged.size(); ++i) {
    const Target& target = staged[i]->target();
    if (target.old.kind != FileKind::kRegular) continue;
    bool record_failed = false;
    int error = save_old(files, target, record, backups[i], record_failed);
    if (record_failed) {
      return kept_system_failure(files, kCannotReadOrWrite, record.named(),
                                 error);
    }
    if (error != 0) {
      return kept_failure(kCannotReadOrWrite, target.named,
                          "the old file cannot be saved while the new ones are "
                          "put in place: " +
                              files.error_text(error));
    }
  }
  return std::nullopt;
}

// The record may send the next run to finish the renames only once every
// new file's name, not only its bytes, is on the disk, and every saved
// one's; the record's own lasts since its first line did.
std::optional<UpdateResult> make_commit_last(
    Disk& files, const std::vector<StagedFile*>& staged, UpdateRecord& record) {
  std::string folder;
  if (int error = sync_staged_folders(files, staged, folder)) {
    return kept_system_failure(files, kCannotReadOrWrite, folder, error);
  }
  if (int error = decide(record, RecordStep::kCommit)) {
    return kept_system_failure(files, kCannotReadOrWrite, record.named(),
                               error);
  }
  return std::nullopt;
}

// Puts back the targets before `from`, once the record says so: a crash
// meanwhile is then undone by the next run, not finished. The first
// target that cannot be put back, or -1.
int undo(Disk& files, const std::vector<StagedFile*>& staged,
         UpdateRecord& record, CommitFiles& left, std::size_t from,
         int& error) {
  (void)decide(record, RecordStep::kUndo);
  return take_back(files, staged, left.backups(), from, error);
}

}  // namespace

UpdateResult commit(Disk& files, std::vector<StagedFile*> staged,
                    UpdateRecord& record) {
  std::size_t count = staged.size();
  CommitFiles left(files, staged, record);
  // One rename needs no more: it is whole or not done.
  bool several = count > 1;
  if (several) {
    if (auto failed = save_old_files(files, staged, record, left.backups())) {
      return left.end(*failed);
    }
    if (auto failed = make_commit_last(files, staged, record)) {
      return left.end(*failed);
    }
  }
  bool lasting = true;
  for (std::size_t i = 0; i < count; ++i) {
    const Target& target = staged[i]->target();
    int error = files.rename(staged[i]->path(), target.path);
    if (error != 0) {
      int stuck_error = 0;
      int stuck = undo(files, staged, record, left, i, stuck_error);
      if (stuck < 0) {
        return left.end(kept_system_failure(files, kCannotReadOrWrite,
                                            target.named, error));
      }
      return left.leave(
          left_half_done(files, target.named + ": " + files.error_text(error),
                         *staged[static_cast<std::size_t>(stuck)], stuck_error,
                         target.named + " is"));
    }
    staged[i]->placed();
    // The rename is done; a folder that cannot be synced cannot undo it,
    // but the record then stays until a later run finds it all in place.
    if (files.sync_folder(folder_to_open(target.path)) != 0) lasting = false;
    if (auto clash = later_name_of(files, staged, i)) {
      int stuck_error = 0;
      int stuck = undo(files, staged, record, left, i + 1, stuck_error);
      if (stuck < 0) {
        return left.end(kept_failure(kCannotOpen, clash->named, clash->words));
      }
      return left.leave(left_half_done(files,
                                       clash->named + ": " + clash->words,
                                       *staged[static_cast<std::size_t>(stuck)],
                                       stuck_error, "the others are"));
    }
  }
  UpdateResult done;
  if (!lasting) return left.leave(done);
  return left.end(done);
}

}  // namespace korvant
