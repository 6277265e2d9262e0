#include <windows.h>

#include <atomic>

#include "console/interrupt_registry.h"
#include "console/interrupts.h"
#include "io/system_text.h"

namespace korvant {

volatile std::sig_atomic_t g_shown_color = -1;

namespace {

InterruptRegistry<wchar_t> g_removals;
std::atomic<bool> g_color{false};
std::atomic<int> g_holds{0};
std::atomic<bool> g_ignored{false};
// Set before the handler is installed, and read only by it.
HANDLE g_console = nullptr;
DWORD g_saved_mode = 0;

// A file still open for writing shares deleting, and goes once the
// process has ended.
void remove_registered_files() {
  g_removals.remove_all([](const wchar_t* path) { (void)DeleteFileW(path); });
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
  return g_removals.add(wide_from_utf8(path));
}

void forget_on_interrupt(int slot) { g_removals.forget(slot); }

void ignore_interrupts() { g_ignored = true; }

InterruptHold::InterruptHold() { ++g_holds; }

InterruptHold::~InterruptHold() { --g_holds; }

}  // namespace korvant
