// The lock that keeps two updates of the same bulletins apart.
#ifndef KORVANT_UPDATE_UPDATE_LOCK_H_
#define KORVANT_UPDATE_UPDATE_LOCK_H_

#include <chrono>
#include <optional>
#include <string>

#include "update/update_files.h"
#include "update/update_transaction.h"

namespace korvant {

// The moment `wait` from now, or the end of time for a wait too long to
// count: a sysop's "wait forever" waits.
std::chrono::steady_clock::time_point deadline_after(std::chrono::seconds wait);

// The lock, held from take() until it is destroyed.
class HeldLock {
 public:
  explicit HeldLock(UpdateFiles& files) : files_(files) {}
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Takes the lock file `path`, waiting up to `wait` for another update
  // of `bulletin` to let it go; the refusal when it cannot be had.
  std::optional<UpdateResult> take(const std::string& path,
                                   std::chrono::seconds wait,
                                   const std::string& bulletin);

 private:
  UpdateFiles& files_;
  FileHandle handle_ = -1;
};

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_LOCK_H_
