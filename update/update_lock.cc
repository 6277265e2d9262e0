#include "update/update_lock.h"

#include <algorithm>
#include <thread>

#include "update/update_names.h"

namespace korvant {
namespace {

constexpr std::chrono::milliseconds kLockPoll{100};

constexpr const char* kNoLockWords =
    "is not a regular file, and a lock must be one: remove it, and run the "
    "update again";

// One order for every run, whatever case it spells a name in.
std::string order_key(const std::string& path) {
  std::string key = path;
  for (char& byte : key) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return key;
}

}  // namespace

std::chrono::steady_clock::time_point deadline_after(
    std::chrono::seconds wait) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point now = Clock::now();
  auto room = std::chrono::duration_cast<std::chrono::seconds>(
      Clock::time_point::max() - now);
  if (wait >= room) return Clock::time_point::max();
  return now + wait;
}

HeldLocks::~HeldLocks() { let_go(); }

// Closing a file that was only read cannot lose data.
void HeldLocks::let_go() {
  for (FileHandle handle : handles_) (void)files_.close(handle);
  handles_.clear();
  held_files_.clear();
  aliases_.clear();
  identities_.clear();
}

bool HeldLocks::held_already(const std::string& path, FileStatus& lock) {
  if (files_.status(path, lock) != 0) lock = FileStatus{};
  if (lock.kind != FileKind::kRegular) return false;
  return std::any_of(
      identities_.begin(), identities_.end(),
      [&](const FileIdentity& held) { return same_file(held, lock.identity); });
}

// A lock that fails for a reason other than another holder says so at
// once.
std::optional<UpdateResult> HeldLocks::take(
    std::vector<LockedFile> files,
    std::chrono::steady_clock::time_point deadline,
    const std::string& bulletin) {
  std::stable_sort(files.begin(), files.end(),
                   [&](const LockedFile& a, const LockedFile& b) {
                     bool first_a = a.path == ascii_;
                     bool first_b = b.path == ascii_;
                     if (first_a != first_b) return first_a;
                     return order_key(a.path) < order_key(b.path);
                   });
  let_go();
  for (;;) {
    bool held = false;
    for (const LockedFile& locked : files) {
      const std::string& file = locked.path;
      if (holds(file)) continue;
      FileHandle handle = -1;
      std::string path = lock_name(file);
      // Two names of one folder (a bind mount, a folder that ignores case)
      // lead to one lock, which this run holds already.
      FileStatus lock;
      if (held_already(path, lock)) {
        // Held under this spelling too: a run that asks again (a record
        // that spells the folder another way) then finds it held.
        aliases_.push_back(file);
        continue;
      }
      std::string spelt = lock_name(locked.named);
      // Anything else at the name is refused at once, never waited on.
      if (lock.kind != FileKind::kMissing && lock.kind != FileKind::kRegular) {
        let_go();
        return kept_failure(kCannotOpen, spelt, kNoLockWords);
      }
      int error = files_.try_lock(path, handle, held);
      if (error != 0) {
        let_go();
        return kept_system_failure(files_, kCannotOpen, spelt, error);
      }
      if (held) break;
      handles_.push_back(handle);
      held_files_.push_back(file);
      // What was opened, not what the name may lead to by now.
      if (files_.status(handle, lock) == 0) {
        identities_.push_back(lock.identity);
      }
    }
    if (!held) return std::nullopt;
    let_go();
    if (std::chrono::steady_clock::now() >= deadline) {
      return kept_failure(kUpdateHeld, bulletin,
                          "another update holds the bulletins");
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

bool HeldLocks::holds(const std::string& file) const {
  return std::find(held_files_.begin(), held_files_.end(), file) !=
             held_files_.end() ||
         std::find(aliases_.begin(), aliases_.end(), file) != aliases_.end();
}

}  // namespace korvant
