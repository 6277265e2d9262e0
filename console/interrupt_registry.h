// The files an interrupt must remove: a fixed table of paths that the
// handlers only read, filled and emptied by the program.
#ifndef KORVANT_CONSOLE_INTERRUPT_REGISTRY_H_
#define KORVANT_CONSOLE_INTERRUPT_REGISTRY_H_

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korvant {

// Paths in the system's own characters (`Char`), each a string of its own.
template <typename Char>
class InterruptRegistry {
 public:
  // Notes `path`; the slot to forget it by, or -1 when every one is taken.
  int add(const std::basic_string<Char>& path) {
    for (int slot = 0; slot < kSlots; ++slot) {
      if (slots_[slot].load() != nullptr) continue;
      std::size_t bytes = (path.size() + 1) * sizeof(Char);
      auto* copy = static_cast<Char*>(std::malloc(bytes));
      if (copy == nullptr) return -1;
      std::memcpy(copy, path.c_str(), bytes);
      slots_[slot].store(copy);
      return slot;
    }
    return -1;
  }

  // Forgets the path of `slot`.
  void forget(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    std::free(slots_[slot].exchange(nullptr));
  }

  // Calls `remove` on every path noted; safe in a signal handler when
  // `remove` is.
  template <typename Remove>
  void remove_all(Remove remove) {
    for (std::atomic<Char*>& slot : slots_) {
      Char* path = slot.load();
      if (path != nullptr) remove(path);
    }
  }

 private:
  static constexpr int kSlots = 8;
  std::atomic<Char*> slots_[kSlots] = {};
};

}  // namespace korvant

#endif  // KORVANT_CONSOLE_INTERRUPT_REGISTRY_H_
