#include "console/terminal.h"

#include <cstdlib>
#include <cstring>

#include "console/palette.h"

#ifdef _WIN32
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <unistd.h>

#include <csignal>
#endif

namespace korvant {

bool color_wanted(bool is_terminal, const char* no_color, const char* term) {
  if (!is_terminal) return false;
  if (no_color != nullptr && no_color[0] != '\0') return false;
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

#ifdef _WIN32
namespace {

// What the console control handler needs, set before it is installed.
HANDLE g_console = nullptr;
DWORD g_saved_mode = 0;
bool g_mode_changed = false;

BOOL WINAPI give_console_back(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ||
      event == CTRL_CLOSE_EVENT) {
    DWORD written = 0;
    (void)WriteFile(g_console, kDefaultColorSequence.data(),
                    static_cast<DWORD>(kDefaultColorSequence.size()), &written,
                    nullptr);
    if (g_mode_changed) (void)SetConsoleMode(g_console, g_saved_mode);
  }
  // The next handler, the system's own, ends the process as it always does.
  return FALSE;
}

}  // namespace

// Only a console handle answers GetConsoleMode; _isatty() would also take
// the NUL device for a terminal.
TerminalSession::TerminalSession() : handle_(GetStdHandle(STD_ERROR_HANDLE)) {
  DWORD mode = 0;
  bool console = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
                 GetConsoleMode(handle_, &mode) != 0;
  if (!color_wanted(console, std::getenv("NO_COLOR"), std::getenv("TERM"))) {
    return;
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    // Consoles older than Windows 10 refuse the mode and get no colour.
    if (!SetConsoleMode(handle_, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      return;
    }
    saved_mode_ = mode;
    mode_changed_ = true;
  }
  color_ = true;
  g_console = handle_;
  g_saved_mode = saved_mode_;
  g_mode_changed = mode_changed_;
  (void)SetConsoleCtrlHandler(give_console_back, TRUE);
}

TerminalSession::~TerminalSession() {
  if (color_) (void)SetConsoleCtrlHandler(give_console_back, FALSE);
  if (mode_changed_) (void)SetConsoleMode(handle_, saved_mode_);
}

#else
namespace {

// The signals after which a shell, not this program, gets the terminal.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kInterruptCount = sizeof kInterrupts / sizeof(int);

// Only async-signal-safe calls: write() and raise().
extern "C" void give_terminal_back(int signal_number) {
  ssize_t ignored = write(STDERR_FILENO, kDefaultColorSequence.data(),
                          kDefaultColorSequence.size());
  (void)ignored;
  // SA_RESETHAND has put the default action back, so the signal raised
  // again ends the process as it would have, and the shell sees 128 + N.
  (void)raise(signal_number);
}

struct sigaction g_previous[kInterruptCount];
bool g_installed[kInterruptCount];

void install_interrupt_handlers() {
  for (std::size_t i = 0; i < kInterruptCount; ++i) {
    struct sigaction previous {};
    // A signal that the caller chose to ignore (nohup, a background job)
    // stays ignored.
    if (sigaction(kInterrupts[i], nullptr, &previous) != 0 ||
        previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = give_terminal_back;
    action.sa_flags = static_cast<decltype(action.sa_flags)>(SA_RESETHAND);
    (void)sigemptyset(&action.sa_mask);
    g_installed[i] = sigaction(kInterrupts[i], &action, &g_previous[i]) == 0;
  }
}

void remove_interrupt_handlers() {
  for (std::size_t i = 0; i < kInterruptCount; ++i) {
    if (g_installed[i])
      (void)sigaction(kInterrupts[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

}  // namespace

TerminalSession::TerminalSession()
    : color_(color_wanted(isatty(STDERR_FILENO) != 0, std::getenv("NO_COLOR"),
                          std::getenv("TERM"))) {
  if (color_) install_interrupt_handlers();
}

TerminalSession::~TerminalSession() {
  if (color_) remove_interrupt_handlers();
}

#endif

}  // namespace korvant
