#include "update/update_transaction.h"

#include <algorithm>
#include <memory>

#include "console/interrupts.h"
#include "update/folder_trust.h"
#include "update/update_names.h"

namespace korvant {
namespace {

// More links in a row than this are a loop.
constexpr int kLinkHops = 40;
constexpr int kNameTries = 100;
constexpr std::size_t kBlock = 1 << 16;
// A record longer than this was not written by an update.
constexpr std::uint64_t kRecordLimit = 1 << 20;

struct KindWords {
  FileKind kind;
  const char* words;
};

// Why each kind of file is not replaced.
constexpr KindWords kNotReplaced[] = {
    {FileKind::kFolder, "is a folder"},
    {FileKind::kDevice,
     "is a device; korvant-update replaces regular files only, and korvant "
     "writes to a device"},
    {FileKind::kFifo, "is a FIFO; korvant-update replaces regular files only"},
    {FileKind::kSocket,
     "is a socket; korvant-update replaces regular files only"},
    {FileKind::kOther,
     "is not a regular file; korvant-update replaces regular files only"},
};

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
    backup = sibling_name(target.path, SiblingKind::kOld, random_tag());
    error = record.add(RecordLine{RecordStep::kSaved, target.path, backup});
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

// The names beside `path` that a run leaves of `kind`.
std::vector<std::string> siblings(Disk& files, const std::string& path,
                                  SiblingKind kind) {
  std::vector<std::string> found;
  std::vector<std::string> names;
  if (files.list(folder_to_open(path), names) != 0) return found;
  for (const std::string& name : names) {
    if (is_sibling_name(name, path, kind)) {
      found.push_back(folder_part(path) + name);
    }
  }
  return found;
}

void remove_siblings(Disk& files, const std::string& path, SiblingKind kind) {
  for (const std::string& name : siblings(files, path, kind)) {
    (void)files.remove(name);
  }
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

// Two names that did not exist may still be one file (a folder that
// ignores case): the file just placed shows it under the later name.
std::optional<UpdateResult> later_name_of(
    Disk& files, const std::vector<StagedFile*>& staged, std::size_t placed) {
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
      return kept_failure(
          kCannotOpen, later.named,
          "is " + staged[placed]->target().role + " under another name");
    }
  }
  return std::nullopt;
}

// True when `path` names anything.
bool exists(Disk& files, const std::string& path) {
  FileStatus status;
  return files.status(path, status) == 0 && status.kind != FileKind::kMissing;
}

// True when `a` and `b` are two names of one file.
bool same_file_at(Disk& files, const std::string& a, const std::string& b) {
  FileStatus first;
  FileStatus second;
  return files.status(a, first) == 0 && files.status(b, second) == 0 &&
         first.kind == FileKind::kRegular &&
         second.kind == FileKind::kRegular &&
         same_file(first.identity, second.identity);
}

// The repairs that a recovery makes, and how many files it moved.
struct RecoveryMove {
  Disk* files = nullptr;
  int moved = 0;
  // Puts `from` in place of `to` and makes that last: 0 or the error.
  int put(const std::string& from, const std::string& to) {
    int error = files->rename(from, to);
    if (error == 0) {
      (void)files->sync_folder(folder_to_open(to));
      ++moved;
    }
    return error;
  }
};

// Removes every file that the record names that still stands under the
// name it was made with.
void remove_named(RecoveryMove& move, const RecordText& lines) {
  for (const RecordLine& line : lines.lines) {
    if (!line.file.empty() && exists(*move.files, line.file)) {
      (void)move.files->remove(line.file);
    }
  }
}

// A commit was under way: every new file not yet in place is put there,
// then the saved old ones go.
UpdateResult finish_renames(RecoveryMove& move, const RecordText& lines) {
  for (const RecordLine& line : lines.lines) {
    if (line.step != RecordStep::kNew && line.step != RecordStep::kAdded) {
      continue;
    }
    if (!exists(*move.files, line.file)) continue;
    if (int error = move.put(line.file, line.target)) {
      return UpdateResult{
          kCannotReadOrWrite,
          line.target + ": " + move.files->error_text(error) +
              "; the last update was cut off while it put its new files in "
              "place, and cannot be finished"};
    }
  }
  remove_named(move, lines);
  return UpdateResult{kSuccess,
                      "the last update was cut off while it put its new files "
                      "in place; they are all in place now"};
}

// A failed commit was being undone: every old file saved comes back, a
// target that had none loses the new one, and the new files go.
UpdateResult put_back(RecoveryMove& move, const RecordText& lines) {
  Disk& files = *move.files;
  for (const RecordLine& line : lines.lines) {
    int error = 0;
    if (line.step == RecordStep::kSaved && exists(files, line.file)) {
      // A second name of the file that stands there is all but removed.
      error = same_file_at(files, line.file, line.target)
                  ? files.remove(line.file)
                  : move.put(line.file, line.target);
    } else if (line.step == RecordStep::kAdded && !exists(files, line.file) &&
               exists(files, line.target)) {
      error = files.remove(line.target);
      if (error == 0) {
        (void)files.sync_folder(folder_to_open(line.target));
        ++move.moved;
      }
    }
    if (error != 0) {
      return UpdateResult{
          kCannotReadOrWrite,
          line.target + ": " + files.error_text(error) +
              "; the last update was cut off while it put the old files "
              "back, and cannot be finished"};
    }
  }
  remove_named(move, lines);
  return UpdateResult{kSuccess,
                      "the last update was cut off while it put the old files "
                      "back; they are all back now"};
}

// Why the record's `lines` cannot be a record of this program's: the
// first file that it names outside its rules, or empty.
std::string outside_the_rules(const RecordText& lines) {
  for (const RecordLine& line : lines.lines) {
    if (line.file.empty()) continue;
    SiblingKind kind =
        line.step == RecordStep::kSaved ? SiblingKind::kOld : SiblingKind::kNew;
    if (folder_part(line.file) != folder_part(line.target) ||
        !is_sibling_name(name_part(line.file), line.target, kind)) {
      return line.file;
    }
  }
  return "";
}

// Who other than root and the run's user can write the record of
// `status`; empty for no one.
std::string record_writers(const FileStatus& status, const RunUser& run) {
  if (run.user < 0) return "";
  if (status.owner != 0 && status.owner != run.user) {
    return "user " + std::to_string(status.owner);
  }
  if ((status.mode & 0022) != 0) return "others";
  return "";
}

// Reads the record `record` into `lines`, with `found` when there is
// one; refuses it as record_targets() says.
std::optional<UpdateResult> read_record(Disk& files, const std::string& record,
                                        const std::string& named,
                                        RecordText& lines, bool& found) {
  lines = RecordText{};
  FileStatus status;
  found = false;
  if (int error = files.status(record, status)) {
    return kept_system_failure(files, kCannotOpen, named, error);
  }
  if (status.kind == FileKind::kMissing) return std::nullopt;
  const std::string kRemove =
      ", so it is no record of an update: remove it, once no update is "
      "running, and run the update again";
  std::string writers = record_writers(status, files.run_user());
  if (status.kind != FileKind::kRegular) {
    return kept_failure(kCannotOpen, named, "is not a regular file" + kRemove);
  }
  if (!writers.empty() || status.links > 1) {
    return kept_failure(
        kCannotOpen, named,
        "can be written by " +
            (writers.empty() ? std::string("another name") : writers) +
            kRemove);
  }
  std::string text;
  if (int error = read_start(files, record, kRecordLimit, text)) {
    return kept_system_failure(files, kCannotOpen, named, error);
  }
  lines = parse_record(text);
  std::string outside = outside_the_rules(lines);
  if (!outside.empty()) {
    return kept_failure(kCannotOpen, named,
                        "names " + outside +
                            ", which is no hidden file of the update beside "
                            "its target" +
                            kRemove);
  }
  found = true;
  return std::nullopt;
}

}  // namespace

int read_start(Disk& files, const std::string& path, std::size_t limit,
               std::string& text) {
  FileHandle handle = -1;
  int error = files.open_read(path, handle);
  if (error != 0) return error;
  std::unique_ptr<char[]> block(new char[kBlock]);
  for (std::size_t got = 1; error == 0 && got > 0 && text.size() <= limit;) {
    error = files.read(handle, block.get(), kBlock, got);
    if (error == 0) text.append(block.get(), got);
  }
  (void)files.close(handle);
  return error;
}

const char* const kKeptWords = "; the old bulletins were kept";

UpdateResult kept_failure(int status, const std::string& path,
                          const std::string& reason) {
  return UpdateResult{status, path + ": " + reason + kKeptWords};
}

UpdateResult kept_system_failure(Disk& files, int status,
                                 const std::string& path, int error) {
  return kept_failure(status, path, files.error_text(error));
}

std::optional<UpdateResult> resolve_target(Disk& files,
                                           const std::string& named,
                                           Target& target, bool own_folders) {
  target.named = named;
  // From the root: the record of a commit names its files so, and a run
  // after a crash, started from anywhere, finds them.
  if (int error = files.full_path(named, target.path)) {
    return kept_system_failure(files, kCannotOpen, named, error);
  }
  for (int hop = 0; hop < kLinkHops; ++hop) {
    // The folder is looked at before the name in it, which its writers
    // could change.
    if (own_folders) {
      if (auto refused =
              refuse_foreign_folder(files, folder_to_open(target.path))) {
        return refused;
      }
    }
    int error = files.status(target.path, target.old);
    if (error != 0)
      return kept_system_failure(files, kCannotOpen, named, error);
    if (target.old.kind != FileKind::kLink) return std::nullopt;
    std::string link;
    error = files.read_link(target.path, link);
    if (error != 0)
      return kept_system_failure(files, kCannotOpen, named, error);
    target.path = resolve_link_target(target.path, link);
  }
  return kept_failure(kCannotOpen, named, "has too many links in a row");
}

std::optional<UpdateResult> refuse_unsafe_target(Disk& files,
                                                 const Target& target,
                                                 bool links) {
  const FileStatus& old = target.old;
  if (old.kind == FileKind::kMissing) return std::nullopt;
  for (const KindWords& kind : kNotReplaced) {
    if (old.kind == kind.kind) {
      return kept_failure(kCannotOpen, target.named, kind.words);
    }
  }
  if (links && old.links > 1) {
    return kept_failure(
        kCannotOpen, target.named,
        "has " + std::to_string(old.links) +
            " hard links, and a new file in its place would leave the "
            "others stale");
  }
  int error = files.probe_write(target.path);
  if (error != 0)
    return kept_system_failure(files, kCannotOpen, target.named, error);
  return std::nullopt;
}

StagedFile::StagedFile(Disk& files, const Target& target, UpdateRecord* record)
    : files_(files), target_(target), record_(record) {}

StagedFile::~StagedFile() { (void)discard(); }

int StagedFile::create() {
  // An old file that this run cannot read is not compared: the new one is
  // made, and the run goes on as far as it can without reading it.
  if (target_.old.kind != FileKind::kRegular ||
      files_.open_read(target_.path, old_) != 0) {
    old_ = -1;
    return make();
  }
  old_bytes_.reset(new char[kBlock]);
  return 0;
}

int StagedFile::make() {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    path_ = sibling_name(target_.path, SiblingKind::kNew, random_tag());
    // Named in the record first: a run after a crash, whatever it is asked
    // to write, finds every file that this one made.
    if (record_ != nullptr) {
      RecordStep step = target_.old.kind == FileKind::kMissing
                            ? RecordStep::kAdded
                            : RecordStep::kNew;
      error_ = record_->add(RecordLine{step, target_.path, path_});
      if (error_ != 0) {
        record_failed_ = true;
        return error_;
      }
    }
    // An interrupt between making the file and noting it would leave it.
    InterruptHold hold;
    error_ = files_.create(path_, handle_);
    if (error_ == 0) {
      made_ = true;
      slot_ = remove_on_interrupt(path_);
      break;
    }
    handle_ = -1;
    if (!files_.name_taken(error_)) return error_;
  }
  if (error_ == 0 && target_.old.kind == FileKind::kRegular) {
    error_ = files_.take_owner_and_mode(handle_, target_.old);
  }
  return error_;
}

bool StagedFile::write(const char* data, std::size_t size) {
  if (error_ != 0) return false;
  if (old_ >= 0) return compare(data, size);
  return write_new(data, size);
}

bool StagedFile::write_new(const char* data, std::size_t size) {
  if (handle_ < 0) return false;
  error_ = files_.write(handle_, data, size);
  if (error_ == 0) size_ += size;
  return error_ == 0;
}

// Against the old file's bytes, a block at a time; at the first block
// that differs, or past the old file's end, the new file is made.
bool StagedFile::compare(const char* data, std::size_t size) {
  while (size > 0) {
    if (!old_bytes_left()) return false;
    if (old_read_ == 0) return diverge() && write_new(data, size);
    std::size_t part = std::min(size, old_read_ - old_used_);
    if (!std::equal(data, data + part, old_bytes_.get() + old_used_)) {
      return diverge() && write_new(data, size);
    }
    old_used_ += part;
    size_ += part;
    data += part;
    size -= part;
  }
  return true;
}

// Reads the old file's next block once every byte read is compared;
// false on a read error. Past its end, nothing is left to compare.
bool StagedFile::old_bytes_left() {
  if (old_used_ < old_read_) return true;
  error_ = files_.read(old_, old_bytes_.get(), kBlock, old_read_);
  old_used_ = 0;
  return error_ == 0;
}

// Makes the new file and copies into it the old file's bytes that
// matched, read again from its start.
bool StagedFile::diverge() {
  (void)files_.close(old_);
  old_ = -1;
  if (make() != 0) return false;
  FileHandle old = -1;
  error_ = files_.open_read(target_.path, old);
  for (std::uint64_t left = size_; error_ == 0 && left > 0;) {
    std::size_t got = 0;
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
    error_ = files_.read(old, old_bytes_.get(), want, got);
    if (error_ == 0 && got == 0) error_ = files_.io_error();
    if (error_ == 0) error_ = files_.write(handle_, old_bytes_.get(), got);
    left -= got;
  }
  if (old >= 0) (void)files_.close(old);
  return error_ == 0;
}

bool StagedFile::close() {
  if (old_ >= 0 && error_ == 0) {
    // The bytes matched so far: the same file, unless the old one goes on.
    if (old_bytes_left() && old_read_ == 0) {
      unchanged_ = true;
      (void)files_.close(old_);
      old_ = -1;
      return true;
    }
    if (error_ == 0) diverge();
  }
  if (old_ >= 0) {
    (void)files_.close(old_);
    old_ = -1;
  }
  if (handle_ < 0) return error_ == 0;
  if (error_ == 0) error_ = files_.sync(handle_);
  int closed = files_.close(handle_);
  handle_ = -1;
  if (error_ == 0) error_ = closed;
  return error_ == 0;
}

bool StagedFile::discard() {
  if (old_ >= 0) (void)files_.close(old_);
  old_ = -1;
  if (handle_ >= 0) (void)files_.close(handle_);
  handle_ = -1;
  bool gone = !made_ || files_.remove(path_) == 0;
  placed();
  return gone;
}

void StagedFile::placed() {
  forget_on_interrupt(slot_);
  slot_ = -1;
  made_ = false;
}

namespace {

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
  // The names of the new files and the saved ones last through a power cut.
  void folders_synced() { folders_synced_ = true; }

  // Removes what is left of the commit. The record goes last, once the
  // removals of what it names last: a power cut must not bring back a
  // file that no record names.
  UpdateResult end(UpdateResult result) {
    bool gone = true;
    for (StagedFile* file : staged_) gone = file->discard() && gone;
    for (const std::string& backup : backups_) {
      if (!backup.empty() && files_.remove(backup) != 0) gone = false;
    }
    std::string folder;
    if (!gone ||
        (folders_synced_ &&
         sync_staged_folders(files_, staged_, folder) != 0) ||
        record_.remove() != 0) {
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
  bool folders_synced_ = false;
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
// one's, and the record's own.
std::optional<UpdateResult> make_commit_last(
    Disk& files, const std::vector<StagedFile*>& staged, UpdateRecord& record,
    CommitFiles& left) {
  if (int error = record.make_lasting()) {
    return kept_system_failure(files, kCannotReadOrWrite, record.named(),
                               error);
  }
  std::string folder;
  if (int error = sync_staged_folders(files, staged, folder)) {
    return kept_system_failure(files, kCannotReadOrWrite, folder, error);
  }
  left.folders_synced();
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
    if (auto failed = make_commit_last(files, staged, record, left)) {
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
      UpdateResult failed =
          kept_system_failure(files, kCannotReadOrWrite, target.named, error);
      if (stuck < 0) return left.end(failed);
      const std::string& other =
          staged[static_cast<std::size_t>(stuck)]->target().named;
      // What is left stays for the next run, which puts it back.
      return left.leave(UpdateResult{
          kCannotReadOrWrite,
          target.named + ": " + files.error_text(error) + "; " + other +
              " could not be put back (" + files.error_text(stuck_error) +
              "): it is new while " + target.named + " is old"});
    }
    staged[i]->placed();
    // The rename is done; a folder that cannot be synced cannot undo it,
    // but the record then stays until a later run finds it all in place.
    if (files.sync_folder(folder_to_open(target.path)) != 0) lasting = false;
    if (auto clash = later_name_of(files, staged, i)) {
      int stuck_error = 0;
      if (undo(files, staged, record, left, i + 1, stuck_error) >= 0) {
        return left.leave(*clash);
      }
      return left.end(*clash);
    }
  }
  UpdateResult done;
  if (!lasting) return left.leave(done);
  return left.end(done);
}

std::optional<UpdateResult> record_targets(Disk& files,
                                           const std::string& record,
                                           const std::string& named,
                                           std::vector<std::string>& targets) {
  targets.clear();
  RecordText lines;
  bool found = false;
  if (auto refused = read_record(files, record, named, lines, found)) {
    return refused;
  }
  targets = lines.targets();
  return std::nullopt;
}

UpdateResult recover(Disk& files, const std::string& record,
                     const std::string& named,
                     const std::vector<Target>& targets) {
  UpdateResult result;
  RecordText lines;
  bool found = false;
  if (auto refused = read_record(files, record, named, lines, found)) {
    return *refused;
  }
  if (found) {
    RecoveryMove move;
    move.files = &files;
    if (lines.decision() == RecordStep::kCommit) {
      result = finish_renames(move, lines);
    } else if (lines.decision() == RecordStep::kUndo) {
      result = put_back(move, lines);
    } else {
      remove_named(move, lines);
    }
    if (result.status != kSuccess) return result;
    if (move.moved > 0) {
      result.message = targets.front().named + ": " + result.message;
    } else {
      result.message.clear();
    }
    int error = files.remove(record);
    if (error != 0)
      return kept_system_failure(files, kCannotReadOrWrite, record, error);
    (void)files.sync_folder(folder_to_open(record));
  }
  for (const Target& target : targets) {
    remove_siblings(files, target.path, SiblingKind::kNew);
    remove_siblings(files, target.path, SiblingKind::kOld);
  }
  return result;
}

}  // namespace korvant
