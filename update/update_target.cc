#include "update/update_target.h"

#include <memory>

#include "update/folder_trust.h"
#include "update/update_names.h"

namespace korvant {
namespace {

constexpr std::size_t kBlock = 1 << 16;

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

// The new files, the record and the locks are made beside the target: a
// folder that cannot take them is named, not the first of them.
std::optional<UpdateResult> refuse_unwritable_folder(Disk& files,
                                                     const Target& target) {
  int error = files.probe_folder(folder_to_open(target.path));
  if (error == 0) return std::nullopt;
  std::string folder = folder_part(target.named);
  if (folder.size() > 1) folder.pop_back();
  if (folder.empty()) folder = ".";
  return kept_system_failure(files, kCannotOpen, folder, error);
}

}  // namespace

std::optional<UpdateResult> follow_links(Disk& files, const std::string& named,
                                         std::string& path, FileStatus& status,
                                         const NameCheck& check) {
  if (int error = files.full_path(named, path)) {
    return kept_system_failure(files, kCannotOpen, named, error);
  }
  for (int hop = 0; hop < kLinkHops; ++hop) {
    if (int error = files.status(path, status)) {
      return kept_system_failure(files, kCannotOpen, named, error);
    }
    if (check) {
      if (auto refused = check(path, status)) return refused;
    }
    if (status.kind != FileKind::kLink) return std::nullopt;
    std::string link;
    if (int error = files.read_link(path, link)) {
      return kept_system_failure(files, kCannotOpen, named, error);
    }
    path = resolve_link_target(path, link);
  }
  return kept_failure(kCannotOpen, named, "has too many links in a row");
}

// From the root: the record of a commit names its files so, and a run
// after a crash, started from anywhere, finds them. The folder of each
// name on the way is checked: its writers could change the name.
std::optional<UpdateResult> resolve_target(Disk& files,
                                           const std::string& named,
                                           Target& target, bool own_folders) {
  target.named = named;
  NameCheck folder_is_own = [&files](const std::string& path,
                                     const FileStatus&) {
    return refuse_foreign_folder(files, folder_to_open(path));
  };
  if (auto refused = follow_links(files, named, target.path, target.old,
                                  own_folders ? folder_is_own : nullptr)) {
    return refused;
  }
  // One form, whatever the spelling: the folder's own path, its links and
  // "." gone. The record and the locks then name a file as a later run,
  // spelt any other way, names it.
  std::string folder;
  if (files.real_path(folder_to_open(target.path), folder) == 0 &&
      folder != folder_to_open(target.path) && !folder.empty()) {
    if (folder.back() != '/') folder += '/';
    target.path = folder + name_part(target.path);
  }
  return std::nullopt;
}

std::optional<UpdateResult> refuse_unsafe_target(Disk& files,
                                                 const Target& target,
                                                 bool links) {
  const FileStatus& old = target.old;
  if (old.kind == FileKind::kMissing)
    return refuse_unwritable_folder(files, target);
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
  return refuse_unwritable_folder(files, target);
}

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

}  // namespace korvant
