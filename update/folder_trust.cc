#include "update/folder_trust.h"

#include <algorithm>
#include <vector>

#include "update/update_names.h"
#include "update/update_target.h"

namespace korvant {
namespace {

constexpr std::uint32_t kOthersWrite = 0002;
constexpr std::uint32_t kGroupWrite = 0020;
constexpr std::uint32_t kSticky = 01000;

struct KindWords {
  FileKind kind;
  const char* words;
};

constexpr KindWords kListKinds[] = {
    {FileKind::kFolder, "is a folder"},
    {FileKind::kDevice, "is a device"},
    {FileKind::kFifo, "is a FIFO"},
    {FileKind::kSocket, "is a socket"},
};

const char* list_kind_words(FileKind kind) {
  for (const KindWords& words : kListKinds) {
    if (words.kind == kind) return words.words;
  }
  return "is not a regular file";
}

bool trusted_user(std::int64_t user, const RunUser& run) {
  return user == 0 || user == run.user;
}

// Who other than root and the run's user can write a folder of `status`;
// empty for no one. Its owner can always change its mode.
std::string other_writers(const FileStatus& status, const RunUser& run) {
  if (!trusted_user(status.owner, run)) {
    return "user " + std::to_string(status.owner);
  }
  if ((status.mode & kOthersWrite) != 0) return "everyone";
  if ((status.mode & kGroupWrite) != 0 && status.group != 0 &&
      status.group != run.group) {
    return "group " + std::to_string(status.group);
  }
  return "";
}

// The names of `path` between its separators, in order.
std::vector<std::string> names_of(const std::string& path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// One folder of the walk: its path from the root and what it is.
struct Step {
  std::string path;
  FileStatus status;
  std::string writers;  // as other_writers()
};

class Walk {
 public:
  Walk(Disk& files, FolderWalk& found)
      : files_(files), found_(found), run_(files.run_user()) {}

  // Walks `full`, a path from the root; false once the walk must stop.
  bool run(const std::string& full) {
    if (!enter("/")) return false;
    std::vector<std::string> left = names_of(full);
    std::reverse(left.begin(), left.end());
    for (int hops = 0; !left.empty();) {
      std::string name = left.back();
      left.pop_back();
      if (name == ".") continue;
      if (name == "..") {
        if (chain_.size() > 1) chain_.pop_back();
        continue;
      }
      std::string next = here() + name;
      FileStatus status;
      if (int error = files_.status(next, status)) return failed(next, error);
      // In a sticky folder that others write, only the owner of a name can
      // move it: a name of anyone else's may change under the run, and is
      // that user's to change.
      if (shared_sticky() && !trusted_user(status.owner, run_)) {
        note_foreign(
            Step{next, status, "user " + std::to_string(status.owner)});
      }
      if (status.kind == FileKind::kLink) {
        if (++hops > kLinkHops) return failed(next, files_.io_error());
        std::string target;
        if (int error = files_.read_link(next, target)) {
          return failed(next, error);
        }
        if (!target.empty() && target[0] == '/') chain_.resize(1);
        std::vector<std::string> more = names_of(target);
        left.insert(left.end(), more.rbegin(), more.rend());
        continue;
      }
      if (status.kind != FileKind::kFolder) return false;
      push(next, status);
    }
    const Step& last = chain_.back();
    if (!last.writers.empty()) note_foreign(last);
    return true;
  }

 private:
  bool enter(const std::string& root) {
    FileStatus status;
    if (int error = files_.status(root, status)) return failed(root, error);
    if (status.kind != FileKind::kFolder) return false;
    push(root, status);
    return true;
  }

  void push(const std::string& path, const FileStatus& status) {
    Step step{path, status, other_writers(status, run_)};
    // A folder that others write is passed only where it is sticky and
    // the run's own: what lies below it is then the run's alone.
    bool sticky_own =
        (status.mode & kSticky) != 0 && trusted_user(status.owner, run_);
    if (!step.writers.empty() && !sticky_own) note_foreign(step);
    chain_.push_back(std::move(step));
  }

  bool shared_sticky() const {
    const Step& last = chain_.back();
    return !last.writers.empty() && (last.status.mode & kSticky) != 0;
  }

  std::string here() const {
    const std::string& path = chain_.back().path;
    return path.back() == '/' ? path : path + '/';
  }

  void note_foreign(const Step& step) {
    found_.foreign_owners.push_back(step.status.owner);
    if (!found_.foreign.empty()) return;
    found_.foreign = step.path;
    found_.writers = step.writers.empty()
                         ? "user " + std::to_string(step.status.owner)
                         : step.writers;
  }

  bool failed(const std::string& path, int error) {
    found_.error = error;
    found_.failed = path;
    return false;
  }

  Disk& files_;
  FolderWalk& found_;
  RunUser run_;
  std::vector<Step> chain_;
};

}  // namespace

std::optional<UpdateResult> refuse_list_kind(Disk& files,
                                             const std::string& named,
                                             const FileStatus& file) {
  if (file.kind == FileKind::kRegular) return std::nullopt;
  FileStatus input;
  if (files.standard_input_status(input) == 0 &&
      input.identity.device == file.identity.device &&
      input.identity.file == file.identity.file) {
    return std::nullopt;
  }
  return kept_failure(kCannotOpen, named,
                      std::string(list_kind_words(file.kind)) +
                          "; korvant-update reads its list from a regular "
                          "file, or from its standard input");
}

FolderWalk walk_to_folder(Disk& files, const std::string& folder) {
  FolderWalk found;
  // Where the system has no user numbers there is nothing to compare.
  if (files.run_user().user < 0) return found;
  std::string full;
  if (int error = files.full_path(folder, full)) {
    found.error = error;
    found.failed = folder;
    return found;
  }
  Walk walk(files, found);
  (void)walk.run(full);
  return found;
}

std::optional<UpdateResult> refuse_foreign_folder(Disk& files,
                                                  const std::string& folder) {
  FolderWalk walk = walk_to_folder(files, folder);
  if (walk.error != 0) {
    return kept_system_failure(files, kCannotOpen, walk.failed, walk.error);
  }
  if (walk.foreign.empty()) return std::nullopt;
  bool a_user = walk.writers.rfind("user ", 0) == 0;
  return kept_failure(
      kCannotOpen, walk.foreign,
      "can be written by " + walk.writers +
          ", and korvant-update works only in folders that no one but root "
          "and its own user can write: " +
          (a_user ? "run it as that user, or let no one else write the folder"
                  : "let no one else write the folder"));
}

std::optional<UpdateResult> refuse_borrowed_list(Disk& files,
                                                 const std::string& named,
                                                 FileStatus& file) {
  // The owners that the list must have: of each folder on the way that
  // others can write, and of each link that lies behind one.
  std::vector<std::int64_t> owners;
  auto note_owners =
      [&](const std::string& path,
          const FileStatus& status) -> std::optional<UpdateResult> {
    FolderWalk walk = walk_to_folder(files, folder_to_open(path));
    if (walk.error != 0) {
      return kept_system_failure(files, kCannotOpen, walk.failed, walk.error);
    }
    owners.insert(owners.end(), walk.foreign_owners.begin(),
                  walk.foreign_owners.end());
    if (status.kind == FileKind::kLink && !walk.foreign.empty()) {
      owners.push_back(status.owner);
    }
    return std::nullopt;
  };
  std::string path;
  if (auto refused = follow_links(files, named, path, file, note_owners)) {
    return refused;
  }
  if (file.kind == FileKind::kMissing) return std::nullopt;
  if (auto refused = refuse_list_kind(files, named, file)) return refused;
  for (std::int64_t owner : owners) {
    if (owner == file.owner) continue;
    return kept_failure(
        kCannotOpen, named,
        "lies behind a folder or link of user " + std::to_string(owner) +
            " but belongs to user " + std::to_string(file.owner) +
            ", and korvant-update reads such a list only when it is that "
            "user's own: let that user make the list");
  }
  return std::nullopt;
}

}  // namespace korvant
