#include "update/update_lock.h"

#include <thread>

namespace korvant {
namespace {

constexpr std::chrono::milliseconds kLockPoll{100};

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

// Closing a file that was only read cannot lose data.
HeldLock::~HeldLock() {
  if (handle_ >= 0) (void)files_.close(handle_);
}

// A lock that fails for a reason other than another holder says so at
// once.
std::optional<UpdateResult> HeldLock::take(const std::string& path,
                                           std::chrono::seconds wait,
                                           const std::string& bulletin) {
  auto deadline = deadline_after(wait);
  for (;;) {
    bool held = false;
    int error = files_.try_lock(path, handle_, held);
    if (error != 0) {
      return kept_system_failure(files_, kCannotOpen, path, error);
    }
    if (!held) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) {
      return kept_failure(kUpdateHeld, bulletin,
                          "another update holds the bulletins");
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

}  // namespace korvant
