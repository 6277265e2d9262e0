#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "console/interrupts.h"
#include "io/system_text.h"

namespace korvant {

volatile std::sig_atomic_t g_shown_color = -1;

namespace {

constexpr int kSlots = 8;
// Paths to remove, each a string of its own that the handler only reads.
std::atomic<wchar_t*> g_removals[kSlots];
std::atomic<bool> g_color{false};
std::atomic<int> g_holds{0};
std::atomic<bool> g_ignored{false};
// Set before the handler is installed, and read only by it.
HANDLE g_console = nullptr;
DWORD g_saved_mode = 0;

void remove_registered_files() {
  for (std::atomic<wchar_t*>& slot : g_removals) {
    wchar_t* path = slot.load();
    // The file may still be open for writing; it shares deleting, and goes
    // once the process has ended.
    if (path != nullptr) (void)DeleteFileW(path);
  }
}

// Runs on a thread of its own, while the program goes on.
BOOL WINAPI end_by_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
      event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  while (g_holds.load() > 0) Sleep(10);
  // Taken, and dropped: the run's work is done.
  if (g_ignored.load()) return TRUE;
  remove_registered_files();
  if (g_color.load()) {
    DWORD written = 0;
    (void)WriteFile(
        GetStdHandle(STD_ERROR_HANDLE), kDefaultColorSequence.data(),
        static_cast<DWORD>(kDefaultColorSequence.size()), &written, nullptr);
  }
  if (g_console != nullptr) (void)SetConsoleMode(g_console, g_saved_mode);
  // The next handler, the system's own, ends the process as it always does.
  return FALSE;
}

}  // namespace

InterruptHandling::InterruptHandling(bool color) {
  g_color = color;
  (void)SetConsoleCtrlHandler(end_by_event, TRUE);
}

InterruptHandling::~InterruptHandling() {
  (void)SetConsoleCtrlHandler(end_by_event, FALSE);
  g_color = false;
}

void restore_mode_on_interrupt(void* console, unsigned long mode) {
  g_console = static_cast<HANDLE>(console);
  g_saved_mode = mode;
}

int remove_on_interrupt(const std::string& path) {
  std::wstring wide = wide_from_utf8(path);
  for (int slot = 0; slot < kSlots; ++slot) {
    if (g_removals[slot].load() != nullptr) continue;
    auto* copy =
        static_cast<wchar_t*>(std::malloc((wide.size() + 1) * sizeof(wchar_t)));
    if (copy == nullptr) return -1;
    std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    g_removals[slot].store(copy);
    return slot;
  }
  return -1;
}

void forget_on_interrupt(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  std::free(g_removals[slot].exchange(nullptr));
}

void ignore_interrupts() { g_ignored = true; }

InterruptHold::InterruptHold() { ++g_holds; }

InterruptHold::~InterruptHold() { --g_holds; }

}  // namespace korvant
