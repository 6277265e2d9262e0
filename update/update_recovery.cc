#include "update/update_recovery.h"

#include <algorithm>

#include "update/update_names.h"
#include "update/update_record.h"

namespace korvant {
namespace {

// A record longer than this was not written by an update.
constexpr std::uint64_t kRecordLimit = 1 << 20;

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
// name it was made with, and makes the removals last in each file's
// folder: the record goes next, and a power cut must not bring back a file
// that no record names. 0 or the error of a folder's sync.
int remove_named(RecoveryMove& move, const RecordText& lines) {
  Disk& files = *move.files;
  std::vector<std::string> folders;
  for (const RecordLine& line : lines.lines) {
    if (line.file.empty()) continue;
    if (exists(files, line.file)) (void)files.remove(line.file);
    std::string folder = folder_to_open(line.file);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const std::string& folder : folders) {
    if (int error = files.sync_folder(folder)) return error;
  }
  return 0;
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
  return UpdateResult{kSuccess,
                      "the last update was cut off while it put the old files "
                      "back; they are all back now"};
}

// Why the record's `lines` cannot be a record of this program's: the
// first file that it names outside its rules, or empty.
std::string outside_the_rules(const RecordText& lines) {
  for (const RecordLine& line : lines.lines) {
    if (line.file.empty()) continue;
    SiblingKind kind = line.step == RecordStep::kSaved ? SiblingKind::kOld
                                                       : SiblingKind::kRecorded;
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
    }
    if (result.status != kSuccess) return result;
    // What was finished or put back stands, so the line does not say
    // that the old bulletins were kept: only that the record stays.
    if (int error = remove_named(move, lines)) {
      return UpdateResult{kCannotReadOrWrite,
                          named + ": " + files.error_text(error) +
                              "; the files that the last update left cannot "
                              "be removed for good, and its record stays for "
                              "the next run"};
    }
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
  // Beside the ASCII bulletin, every hidden file is this record's. Beside
  // the others, a file that a record names may be another job's, whose
  // record stands beside its own ASCII bulletin, for its own next run to
  // finish: only a new file that no record names is a leftover.
  remove_siblings(files, targets.front().path, SiblingKind::kRecorded);
  remove_siblings(files, targets.front().path, SiblingKind::kOld);
  for (const Target& target : targets) {
    remove_siblings(files, target.path, SiblingKind::kNew);
  }
  return result;
}

}  // namespace korvant
