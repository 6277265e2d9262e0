#include "update/update_bulletins.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bulletin/conversion.h"
#include "bulletin/fan_out_sink.h"
#include "console/interrupts.h"
#include "io/files.h"
#include "update/folder_trust.h"
#include "update/update_lock.h"
#include "update/update_names.h"
#include "update/update_policy.h"
#include "update/update_recovery.h"
#include "update/update_target.h"
#include "update/update_transaction.h"

namespace korvant {
namespace {

// The files that the request names, ASCII bulletin first, each with the
// row that says what it holds.
std::vector<Target> named_targets(const UpdateRequest& request) {
  std::vector<Target> targets;
  for (std::size_t row = 0; row < outputs().size(); ++row) {
    if (!request.files[row]) continue;
    targets.emplace_back();
    targets.back().role = outputs()[row].role;
    targets.back().named = *request.files[row];
    targets.back().output = &outputs()[row];
  }
  return targets;
}

// True when `a` and `b` are names in one folder, however each spells it.
bool same_folder(Disk& files, const std::string& a, const std::string& b) {
  FileStatus first;
  FileStatus second;
  return files.status(folder_to_open(a), first) == 0 &&
         files.status(folder_to_open(b), second) == 0 &&
         first.kind == FileKind::kFolder && second.kind == FileKind::kFolder &&
         first.identity.device == second.identity.device &&
         first.identity.file == second.identity.file;
}

// True when `target` names a file that the update keeps for itself: the
// record of a commit, or a new or saved file beside one of the targets.
// Renamed over one of them, it would be removed with it.
bool is_own_file(Disk& files, const Target& target,
                 const std::vector<Target>& targets) {
  std::string name = name_part(target.path);
  const std::string& ascii = targets.front().path;
  if (name == name_part(record_name(ascii)) &&
      same_folder(files, target.path, ascii)) {
    return true;
  }
  for (const Target& other : targets) {
    for (SiblingKind kind :
         {SiblingKind::kNew, SiblingKind::kRecorded, SiblingKind::kOld}) {
      if (is_sibling_name(name, other.path, kind) &&
          same_folder(files, target.path, other.path)) {
        return true;
      }
    }
  }
  return false;
}

// Looks at every bulletin as it stands now, and refuses one that is not
// safe to replace, or is the echolist, the lock or another bulletin.
// Without the `lock`, before it is taken, a crashed run's files may still
// stand beside the bulletins.
std::optional<UpdateResult> check_targets(
    Disk& files, const FileIdentity& echolist,
    const std::vector<FileIdentity>* locks, std::vector<Target>& targets) {
  // Every name is resolved first, so that each target knows the hidden
  // files beside all the others; a name that cannot be is refused in its
  // turn, as before.
  std::vector<std::optional<UpdateResult>> unresolved;
  unresolved.reserve(targets.size());
  for (Target& target : targets) {
    unresolved.push_back(resolve_target(files, target.named, target, true));
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    Target& target = targets[i];
    if (unresolved[i]) return unresolved[i];
    if (is_own_file(files, target, targets)) {
      return kept_failure(kCannotOpen, target.named,
                          "is a file that korvant-update keeps for itself");
    }
    if (auto refused = refuse_unsafe_target(files, target, locks != nullptr)) {
      return refused;
    }
    if (target.old.kind == FileKind::kMissing) continue;
    const FileIdentity& mine = target.old.identity;
    if (same_file(mine, echolist)) {
      return kept_failure(kCannotOpen, target.named, "is the echolist itself");
    }
    if (locks != nullptr && std::any_of(locks->begin(), locks->end(),
                                        [&](const FileIdentity& lock) {
                                          return same_file(mine, lock);
                                        })) {
      return kept_failure(kCannotOpen, target.named,
                          "is the lock of the bulletins");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (targets[j].old.kind != FileKind::kMissing &&
          same_file(mine, targets[j].old.identity)) {
        return kept_failure(kCannotOpen, target.named,
                            "is " + targets[j].role + " under another name");
      }
    }
  }
  return std::nullopt;
}

// The refusal of an old ASCII bulletin that cannot be read for the half
// rule: a bulletin that exists but cannot be read is no reason to skip
// the rule.
UpdateResult unreadable_old_bulletin(Disk& files, const Target& ascii,
                                     int error) {
  return kept_failure(kCannotOpen, ascii.named,
                      files.error_text(error) +
                          ", so the new list cannot be checked against it "
                          "(--force puts it in place unchecked)");
}

// The entry lines of the old ASCII bulletin, for the half rule.
std::optional<UpdateResult> count_old_entries(Disk& files, const Target& ascii,
                                              NewList& list) {
  if (ascii.old.kind != FileKind::kRegular) return std::nullopt;
  FileHandle handle = -1;
  int error = files.open_read(ascii.path, handle);
  if (error == 0) {
    DiskFileSource source(files, handle);
    list.old_entries = count_entry_lines(source);
    error = source.error();
    (void)files.close(handle);
  }
  if (list.old_entries) return std::nullopt;
  return unreadable_old_bulletin(files, ascii, error);
}

// Whether the old ASCII bulletin can be read for the half rule, before
// anything is made: it is counted only where it turns out to differ,
// once the new one is made.
std::optional<UpdateResult> refuse_unreadable_old(Disk& files,
                                                  const Target& ascii) {
  if (ascii.old.kind != FileKind::kRegular) return std::nullopt;
  FileHandle handle = -1;
  int error = files.open_read(ascii.path, handle);
  if (error != 0) return unreadable_old_bulletin(files, ascii, error);
  (void)files.close(handle);
  return std::nullopt;
}

// What the echolist's name leads to: its identity, to keep a target from
// being it, and for a regular file what it is now, to tell whether it
// changed while it was read (nothing for a pipe, or a name that cannot be
// followed).
struct ListSeen {
  FileIdentity identity;
  std::optional<FileStatus> status;
};

ListSeen look_at_list(Disk& files, const std::string& path) {
  Target list;
  if (resolve_target(files, path, list)) return ListSeen{};
  ListSeen seen{list.old.identity, std::nullopt};
  if (list.old.kind == FileKind::kRegular) seen.status = list.old;
  return seen;
}

// Opens the echolist at once, whatever stands at its name, and refuses
// what the run must not read (refuse_borrowed_list()), or a file put in
// the place of the one looked at. A pipe or device that is the run's own
// standard input is opened again, to be waited on as korvant waits.
std::optional<UpdateResult> open_list(Disk& files, const std::string& path,
                                      InputFile& list) {
  FileStatus looked;
  if (auto refused = refuse_borrowed_list(files, path, looked)) return refused;
  if (!list.open_at_once(path)) {
    return kept_system_failure(files, kCannotOpen, path, list.error());
  }
  std::optional<FileStatus> opened = list.status();
  if (!opened)
    return kept_system_failure(files, kCannotOpen, path, files.io_error());
  if (auto refused = refuse_list_kind(files, path, *opened)) return refused;
  if (opened->kind != FileKind::kRegular) {
    if (list.open(path)) return std::nullopt;
    return kept_system_failure(files, kCannotOpen, path, list.error());
  }
  if (looked.kind == FileKind::kRegular &&
      !same_file(looked.identity, opened->identity)) {
    return kept_failure(kCannotOpen, path,
                        "was replaced while it was looked at");
  }
  return std::nullopt;
}

// What a run works with once it holds its locks.
struct Night {
  Console& console;
  Disk& files;
  const UpdateRequest& request;
  InputFile& echolist;
  std::optional<FileStatus> list_before;  // the list's status when locked
  const std::vector<Target>& targets;
  // What a night that succeeds replaced, and left as it was.
  std::vector<std::string> replaced = {};
  std::vector<std::string> unchanged = {};
};

// True when the start of the list at `path` has CRs and no LF: lines that
// end in CR alone, as an old Macintosh wrote them, make one line of the
// whole list. Only a list that would be refused is looked at again.
bool lines_end_in_cr_alone(Disk& files, const std::string& path) {
  std::string start;
  (void)read_start(files, path, 1 << 16, start);
  std::string_view head(start.data(),
                        std::min(start.find('\x1A'), start.size()));
  return head.find('\r') != std::string_view::npos &&
         head.find('\n') == std::string_view::npos;
}

bool changed(const std::optional<FileStatus>& before,
             const std::optional<FileStatus>& after) {
  if (!before || !after) return before.has_value() != after.has_value();
  return before->size != after->size || before->modified != after->modified ||
         !same_file(before->identity, after->identity);
}

// Converts into the staged files, and closes them; a failure names the
// file and its reason. The ASCII bulletin's bytes go to the files that
// hold them as they are or in UTF-8, the ANSI bulletin's likewise and to
// its page.
std::optional<UpdateResult> convert(Night& night,
                                    const std::vector<ByteSink*>& sinks,
                                    NewList& list) {
  std::vector<std::unique_ptr<ByteSink>> filters;
  std::vector<ByteSink*> ascii_sinks;
  std::vector<ByteSink*> ansi_sinks;
  for (std::size_t i = 0; i < sinks.size(); ++i) {
    ByteSink* file = sinks[i];
    const Output& output = *night.targets[i].output;
    if (output.make_sink != nullptr) {
      filters.push_back(output.make_sink(*file));
      file = filters.back().get();
    }
    (output.source == Source::kAscii ? ascii_sinks : ansi_sinks)
        .push_back(file);
  }
  bool with_ansi = !ansi_sinks.empty();
  FanOutSink ascii(std::move(ascii_sinks));
  FanOutSink ansi(std::move(ansi_sinks));
  InputFile& source = night.echolist;
  std::optional<std::uint64_t> size;
  if (night.list_before) size = night.list_before->size;
  RunReport report = run_conversion(night.console, source, size, &ascii,
                                    with_ansi ? &ansi : nullptr);
  list.entries = report.conversion.entry_lines;
  list.last_line_ended = report.conversion.last_line_ended;
  if (report.conversion.outcome == ConversionOutcome::kReadFailed) {
    return kept_system_failure(night.files, kCannotReadOrWrite,
                               night.request.echolist, source.error());
  }
  return std::nullopt;
}

// Converts into the staged files; a failure names the file and its reason.
std::optional<UpdateResult> convert_into(
    Night& night, std::vector<std::unique_ptr<StagedFile>>& staged,
    NewList& list) {
  std::vector<ByteSink*> sinks;
  sinks.reserve(staged.size());
  for (auto& file : staged) sinks.push_back(file.get());
  if (auto broken = convert(night, sinks, list)) return broken;
  for (auto& file : staged) {
    if (file->error() != 0) {
      return kept_system_failure(night.files, kCannotReadOrWrite,
                                 file->failed_file(), file->error());
    }
  }
  return std::nullopt;
}

// The policy's look at a converted list, as a run takes it.
std::optional<UpdateResult> refuse_converted(Night& night, NewList& list) {
  Disk& files = night.files;
  const UpdateRequest& request = night.request;
  list.changed =
      changed(night.list_before, look_at_list(files, request.echolist).status);
  if (night.list_before && (list.entries == 0 || !list.last_line_ended)) {
    list.cr_alone = lines_end_in_cr_alone(files, request.echolist);
  }
  return refuse_incomplete(list, request.force);
}

// The new list as the policy will weigh it.
void start_list(const Night& night, NewList& list) {
  list.path = night.request.echolist;
  list.old_bulletin = night.targets[0].named;
}

// What --check does instead of the night: every check and the whole
// conversion, into sinks that keep nothing, so that it ends as the run
// would, but makes, changes and locks nothing.
UpdateResult check_night(Night& night) {
  NewList list;
  start_list(night, list);
  if (!night.request.force) {
    if (auto refused = count_old_entries(night.files, night.targets[0], list))
      return *refused;
  }
  std::vector<DiscardingSink> forgotten(night.targets.size());
  std::vector<ByteSink*> sinks;
  sinks.reserve(forgotten.size());
  for (DiscardingSink& sink : forgotten) sinks.push_back(&sink);
  if (auto broken = convert(night, sinks, list)) return *broken;
  if (auto refused = refuse_converted(night, list)) return *refused;
  return UpdateResult{};
}

// Every file that a run of several targets may make, to be named in its
// record at once: a new one for each target, and the old one saved.
std::vector<RecordLine> files_to_name(const std::vector<Target>& targets) {
  std::vector<RecordLine> lines;
  for (const Target& target : targets) {
    bool old = target.old.kind != FileKind::kMissing;
    lines.push_back(RecordLine{old ? RecordStep::kNew : RecordStep::kAdded,
                               target.path, ""});
  }
  for (const Target& target : targets) {
    if (target.old.kind == FileKind::kRegular) {
      lines.push_back(RecordLine{RecordStep::kSaved, target.path, ""});
    }
  }
  return lines;
}

// Stages, converts and commits, once the lock is held and the last
// update's leftovers are dealt with.
UpdateResult replace(Night& night) {
  Disk& files = night.files;
  const std::vector<Target>& targets = night.targets;
  NewList list;
  start_list(night, list);
  const bool weighed = !night.request.force;
  if (weighed) {
    if (auto refused = refuse_unreadable_old(files, targets[0]))
      return *refused;
  }
  // Made before the staged files, and so removed after them: a file that
  // a run made is named in the record until it is gone.
  UpdateRecord record(files, record_name(targets[0].path),
                      record_name(targets[0].named));
  UpdateRecord* named_in = targets.size() > 1 ? &record : nullptr;
  record.expect(files_to_name(targets));
  std::vector<std::unique_ptr<StagedFile>> staged;
  for (const Target& target : targets) {
    staged.push_back(std::make_unique<StagedFile>(files, target, named_in));
    int error = staged.back()->create();
    // A temporary name would mean nothing to the sysop: the bulletin's does.
    // A record that was made but could not be written or synced is a
    // failed write, as a bulletin's would be.
    if (error != 0) {
      bool written = staged.back()->record_failed() && record.made();
      return kept_system_failure(files,
                                 written ? kCannotReadOrWrite : kCannotOpen,
                                 staged.back()->failed_file(), error);
    }
  }
  if (auto broken = convert_into(night, staged, list)) {
    // An old ASCII bulletin that could not be read to be compared cannot
    // be counted either, and the half rule says so.
    if (weighed && staged.front()->old_read_failed()) {
      return unreadable_old_bulletin(files, targets[0],
                                     staged.front()->error());
    }
    return *broken;
  }
  // An unchanged ASCII bulletin holds just the entry lines that the new
  // list makes, and so passes the half rule uncounted; one that differs
  // is read for its count now.
  if (weighed && !staged.front()->unchanged()) {
    if (auto refused = count_old_entries(files, targets[0], list)) {
      return *refused;
    }
  }
  if (auto refused = refuse_converted(night, list)) return *refused;

  // A bulletin that would not change keeps its time, so the board does not
  // show it as new, and its disk is spared a write.
  std::vector<StagedFile*> changed_files;
  for (auto& file : staged) {
    if (!file->unchanged()) changed_files.push_back(file.get());
  }
  InterruptHold hold;
  UpdateResult result = commit(files, changed_files, record);
  // Once the new files are in place, an interrupt that waited has nothing
  // left to stop, and the status says the truth: they are in place.
  if (result.status == kSuccess) {
    ignore_interrupts();
    for (auto& file : staged) {
      (file->unchanged() ? night.unchanged : night.replaced)
          .push_back(file->target().named);
    }
  }
  return result;
}

// True when `path` is one of `targets`, however each spells its folder,
// and, for a file that stands there, its own name (a folder that ignores
// case).
bool is_a_target(Disk& files, const std::string& path,
                 const std::vector<Target>& targets) {
  FileStatus status;
  bool stands =
      files.status(path, status) == 0 && status.kind == FileKind::kRegular;
  return std::any_of(targets.begin(), targets.end(), [&](const Target& target) {
    if (stands && target.old.kind == FileKind::kRegular &&
        same_file(target.old.identity, status.identity)) {
      return true;
    }
    return name_part(target.path) == name_part(path) &&
           same_folder(files, target.path, path);
  });
}

// Takes the lock of every target and of every file that the record of a
// crashed run names, which a run with fewer outputs would not name.
std::optional<UpdateResult> lock_everything(
    Disk& files, HeldLocks& locks, const UpdateRequest& request,
    const std::vector<Target>& targets) {
  std::vector<LockedFile> wanted;
  wanted.reserve(targets.size());
  for (const Target& target : targets) {
    wanted.push_back(LockedFile{target.path, target.named});
  }
  auto deadline = deadline_after(request.wait);
  std::string record = record_name(targets[0].path);
  std::string named = record_name(targets[0].named);
  for (;;) {
    if (auto refused = locks.take(wanted, deadline, targets[0].named)) {
      return refused;
    }
    // The record is read under the ASCII bulletin's lock, so it holds
    // still, but may name more files once the others were let go.
    std::vector<std::string> more;
    if (auto refused = record_targets(files, record, named, more)) {
      return refused;
    }
    bool all = true;
    for (const std::string& file : more) {
      // One of this run's own files, spelt another way, is locked already.
      // A file asked for once is not asked for again, so the rounds end.
      if (locks.holds(file) || is_a_target(files, file, targets) ||
          std::any_of(
              wanted.begin(), wanted.end(),
              [&](const LockedFile& asked) { return asked.path == file; })) {
        continue;
      }
      // A lock is made beside each: only in a folder that is the run's.
      if (auto refused = refuse_foreign_folder(files, folder_to_open(file))) {
        return refused;
      }
      wanted.push_back(LockedFile{file, file});
      all = false;
    }
    if (all) return std::nullopt;
  }
}

}  // namespace

UpdateReport update_bulletins(Console& console, const UpdateRequest& request,
                              Disk& files) {
  UpdateReport report;
  ListSeen list = look_at_list(files, request.echolist);
  std::vector<Target> targets = named_targets(request);
  // Refused before anything is made, the locks included; a folder that
  // the run must not work in first, as what the sysop must change.
  if (auto refused = check_targets(files, list.identity, nullptr, targets)) {
    report.result = *refused;
    return report;
  }
  InputFile echolist(files);
  if (auto refused = open_list(files, request.echolist, echolist)) {
    report.result = *refused;
    return report;
  }
  if (request.check) {
    // No lock, no repair: a record that a crash left is only read, so a
    // record that would be refused is told as a run would tell it.
    std::vector<std::string> named;
    if (auto refused = record_targets(files, record_name(targets[0].path),
                                      record_name(targets[0].named), named)) {
      report.result = *refused;
      return report;
    }
    Night night{console, files, request, echolist, list.status, targets};
    report.result = check_night(night);
    return report;
  }
  HeldLocks locks(files, targets[0].path);
  if (auto refused = lock_everything(files, locks, request, targets)) {
    report.result = *refused;
    return report;
  }
  // A list renamed into place while the run waited for the lock (a
  // download that finished meanwhile) is the one that stands now, and the
  // one to read.
  if (list.status) {
    list = look_at_list(files, request.echolist);
    if (auto refused = open_list(files, request.echolist, echolist)) {
      report.result = *refused;
      return report;
    }
  }
  UpdateResult recovered = recover(files, record_name(targets[0].path),
                                   record_name(targets[0].named), targets);
  if (recovered.status != kSuccess) {
    report.result = recovered;
    return report;
  }
  report.repaired = recovered.message;
  // The wait may have seen another update replace every bulletin, and the
  // repair may have put files in place.
  if (auto refused =
          check_targets(files, list.identity, &locks.identities(), targets)) {
    report.result = *refused;
    return report;
  }
  Night night{console, files, request, echolist, list.status, targets};
  report.result = replace(night);
  report.replaced = std::move(night.replaced);
  report.unchanged = std::move(night.unchanged);
  return report;
}

}  // namespace korvant
