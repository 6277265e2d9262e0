#include "update/update_transaction.h"

#include <algorithm>
#include <memory>

#include "console/interrupts.h"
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
int copy_file(UpdateFiles& files, const std::string& from,
              const FileStatus& old, const std::string& to) {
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
  if (error == 0) error = files.keep_time(out, old);
  if (error == 0) error = files.sync(out);
  int closed = files.close(out);
  if (error == 0) error = closed;
  if (error != 0) (void)files.remove(to);
  return error;
}

// A second name for the old file, or where the file system has none, or
// refuses one to a file of another user, a copy; `backup` its name.
int save_old(UpdateFiles& files, const Target& target, std::string& backup) {
  int error = 0;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    backup = sibling_name(target.path, SiblingKind::kOld, random_tag());
    error = files.link(target.path, backup);
    if (error == 0) return 0;
    if (files.name_taken(error)) continue;
    error = copy_file(files, target.path, target.old, backup);
    if (!files.name_taken(error)) break;
  }
  if (error != 0) backup.clear();
  return error;
}

// Every target's file, each ended by a NUL, then one more NUL: a record
// without that end was cut off before any rename began.
std::string record_text(const std::vector<StagedFile*>& staged) {
  std::string text;
  for (const StagedFile* file : staged) {
    text += file->target().path;
    text += '\0';
  }
  return text + '\0';
}

// Syncs each folder that holds a new file, once: 0, or the first error
// with its folder in `failed`.
int sync_staged_folders(UpdateFiles& files,
                        const std::vector<StagedFile*>& staged,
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

// Readable by all whatever the umask, and the ASCII bulletin's owner's
// where the run may give it away: the next run, perhaps the board's user
// after a crash of root's, must read it.
int write_record(UpdateFiles& files, const std::string& record,
                 const std::string& text, const Target& ascii) {
  FileHandle handle = -1;
  int error = files.create(record, handle);
  if (error != 0) return error;
  FileStatus readable;
  readable.mode = 0644;
  if (ascii.old.kind == FileKind::kRegular) {
    readable.owner = ascii.old.owner;
    readable.group = ascii.old.group;
  }
  error = files.take_owner_and_mode(handle, readable);
  if (error == 0) error = files.write(handle, text.data(), text.size());
  if (error == 0) error = files.sync(handle);
  int closed = files.close(handle);
  if (error == 0) error = closed;
  if (error == 0) error = files.sync_folder(folder_to_open(record));
  if (error != 0) (void)files.remove(record);
  return error;
}

// The targets that a whole record lists; none for a record cut short.
std::vector<std::string> record_paths(const std::string& text) {
  std::vector<std::string> paths;
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\0\0", 2) != 0) {
    return paths;
  }
  for (std::size_t start = 0; start + 1 < text.size();) {
    std::size_t end = text.find('\0', start);
    paths.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

// The names beside `path` that a run leaves of `kind`.
std::vector<std::string> siblings(UpdateFiles& files, const std::string& path,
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

void remove_siblings(UpdateFiles& files, const std::string& path,
                     SiblingKind kind) {
  for (const std::string& name : siblings(files, path, kind)) {
    (void)files.remove(name);
  }
}

// Puts back the targets before `failed`, each as it was before the commit.
// The first target that cannot be put back, or -1.
int take_back(UpdateFiles& files, const std::vector<StagedFile*>& staged,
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
    UpdateFiles& files, const std::vector<StagedFile*>& staged,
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
      return kept_failure(
          kCannotOpen, later.named,
          "is " + staged[placed]->target().role + " under another name");
    }
  }
  return std::nullopt;
}

}  // namespace

int read_start(UpdateFiles& files, const std::string& path, std::size_t limit,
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

UpdateResult kept_system_failure(UpdateFiles& files, int status,
                                 const std::string& path, int error) {
  return kept_failure(status, path, files.error_text(error));
}

std::optional<UpdateResult> resolve_target(UpdateFiles& files,
                                           const std::string& named,
                                           Target& target) {
  target.named = named;
  target.path = named;
  for (int hop = 0; hop < kLinkHops; ++hop) {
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

std::optional<UpdateResult> refuse_unsafe_target(UpdateFiles& files,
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

StagedFile::StagedFile(UpdateFiles& files, const Target& target)
    : files_(files), target_(target) {}

StagedFile::~StagedFile() { discard(); }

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

void StagedFile::discard() {
  if (old_ >= 0) (void)files_.close(old_);
  old_ = -1;
  if (handle_ >= 0) (void)files_.close(handle_);
  handle_ = -1;
  if (made_) (void)files_.remove(path_);
  placed();
}

void StagedFile::placed() {
  forget_on_interrupt(slot_);
  slot_ = -1;
  made_ = false;
}

UpdateResult commit(UpdateFiles& files, std::vector<StagedFile*> staged,
                    const std::string& record) {
  std::size_t count = staged.size();
  std::vector<std::string> backups(count);
  // One rename needs no more: it is whole or not done.
  bool several = count > 1;
  bool recorded = false;
  auto drop_backups = [&] {
    for (const std::string& backup : backups) {
      if (!backup.empty()) (void)files.remove(backup);
    }
  };
  // Every way out short of the last rename ends alike: the saved files go,
  // and the record with them once it stands.
  auto give_up = [&](UpdateResult result) {
    drop_backups();
    if (recorded) (void)files.remove(record);
    return result;
  };
  for (std::size_t i = 0; several && i + 1 < count; ++i) {
    const Target& target = staged[i]->target();
    if (target.old.kind != FileKind::kRegular) continue;
    int error = save_old(files, target, backups[i]);
    if (error != 0) {
      return give_up(
          kept_failure(kCannotReadOrWrite, target.named,
                       "the old file cannot be saved while the new ones are "
                       "put in place: " +
                           files.error_text(error)));
    }
  }
  if (several) {
    // The record may send the next run to finish the renames only once
    // every new file's name, not only its bytes, is on the disk.
    std::string folder;
    if (int error = sync_staged_folders(files, staged, folder)) {
      return give_up(
          kept_system_failure(files, kCannotReadOrWrite, folder, error));
    }
    // A record that fails is removed by its writer.
    int error =
        write_record(files, record, record_text(staged), staged[0]->target());
    if (error != 0) {
      return give_up(
          kept_system_failure(files, kCannotReadOrWrite, record, error));
    }
    recorded = true;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Target& target = staged[i]->target();
    int error = files.rename(staged[i]->path(), target.path);
    if (error != 0) {
      int stuck_error = 0;
      int stuck = take_back(files, staged, backups, i, stuck_error);
      if (stuck < 0) {
        return give_up(kept_system_failure(files, kCannotReadOrWrite,
                                           target.named, error));
      }
      const std::string& other =
          staged[static_cast<std::size_t>(stuck)]->target().named;
      return give_up(UpdateResult{
          kCannotReadOrWrite,
          target.named + ": " + files.error_text(error) + "; " + other +
              " could not be put back (" + files.error_text(stuck_error) +
              "): it is new while " + target.named + " is old"});
    }
    staged[i]->placed();
    // The rename is done; a folder that cannot be synced cannot undo it.
    (void)files.sync_folder(folder_to_open(target.path));
    if (auto clash = later_name_of(files, staged, i)) {
      int stuck_error = 0;
      (void)take_back(files, staged, backups, i + 1, stuck_error);
      return give_up(*clash);
    }
  }
  drop_backups();
  if (recorded && files.remove(record) == 0) {
    (void)files.sync_folder(folder_to_open(record));
  }
  return UpdateResult{};
}

UpdateResult recover(UpdateFiles& files, const std::string& record,
                     const std::vector<Target>& targets) {
  UpdateResult result;
  FileStatus found;
  int error = files.status(record, found);
  if (error != 0) return kept_system_failure(files, kCannotOpen, record, error);
  if (found.kind != FileKind::kMissing) {
    std::string text;
    error = read_start(files, record, kRecordLimit, text);
    if (error != 0)
      return kept_system_failure(files, kCannotOpen, record, error);
    std::size_t finished = 0;
    for (const std::string& path : record_paths(text)) {
      for (const std::string& staged :
           siblings(files, path, SiblingKind::kNew)) {
        error = files.rename(staged, path);
        if (error != 0) {
          return UpdateResult{
              kCannotReadOrWrite,
              path + ": " + files.error_text(error) +
                  "; the last update was cut off while it put its new "
                  "files in place, and cannot be finished"};
        }
        (void)files.sync_folder(folder_to_open(path));
        ++finished;
      }
      remove_siblings(files, path, SiblingKind::kOld);
    }
    if (finished > 0) {
      result.message = targets.front().named +
                       ": the last update was cut off while it put its new "
                       "files in place; they are all in place now";
    }
    error = files.remove(record);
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
