
#include <signal.h>
#include <unistd.h>

#include "console/interrupt_registry.h"
#include "console/interrupts.h"

namespace korvant {

volatile std::sig_atomic_t g_shown_color = -1;

namespace {

// Every signal that ends a process unless it is caught, and that a
// process may catch: a kill from outside of any of them, a power signal or
// a real-time one included, cleans up as SIGTERM does. The faults among
// them (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT) are
// mostly the program's own, which the system ends at once when they come
// while the handlers are held. SIGPIPE is ignored and SIGXFSZ, where an
// update ignores it, stays so. SIGIO, SIGPWR and SIGSTKFLT end a process
// only on Linux; elsewhere they are ignored by default and left alone.
constexpr int kEnding[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,   SIGALRM, SIGUSR1,
    SIGUSR2,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
    SIGTRAP,   SIGABRT, SIGSEGV, SIGBUS,    SIGILL,  SIGFPE,
#ifdef __linux__
    SIGIO,     SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// The handlers' state, by signal number.
constexpr int kSignals = NSIG;
struct sigaction g_previous[kSignals];
bool g_installed[kSignals];

InterruptRegistry<char> g_removals;
volatile std::sig_atomic_t g_color = 0;

// Everything below runs in a signal handler: only async-signal-safe calls
// (write, unlink, sigaction, sigprocmask, raise).
void write_sequence(std::string_view sequence) {
  ssize_t ignored = write(STDERR_FILENO, sequence.data(), sequence.size());
  (void)ignored;
}

void remove_registered_files() {
  g_removals.remove_all([](const char* path) { (void)unlink(path); });
}

extern "C" void end_by_signal(int signal_number) {
  remove_registered_files();
  if (g_color != 0) write_sequence(kDefaultColorSequence);
  // SA_RESETHAND has put the default action back, so the signal raised
  // again ends the process as it would have, and the shell sees 128 + N.
  (void)raise(signal_number);
}

void install(int signal_number, void (*handler)(int), int flags);

// Set while a stop of the handler's own is under way: the colour comes
// back only once the handler is armed again.
volatile std::sig_atomic_t g_stopping = 0;

void show_shown_color() {
  std::sig_atomic_t color = g_shown_color;
  if (color >= 0 && color < kPaletteSize)
    write_sequence(kColorSequences[color]);
}

// The stop itself takes the default action, so the handler is put back
// only once continued; a Ctrl-Z before that stops the program as it
// would anyway, while the terminal still has its own colour. The colour
// the program showed comes back last, when the next Ctrl-Z finds the
// handler again.
extern "C" void stop_by_signal(int signal_number) {
  g_stopping = 1;
  write_sequence(kDefaultColorSequence);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  (void)sigemptyset(&stop.sa_mask);
  (void)sigaction(signal_number, &stop, nullptr);
  sigset_t just_this;
  (void)sigemptyset(&just_this);
  (void)sigaddset(&just_this, signal_number);
  (void)sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  (void)raise(signal_number);
  install(signal_number, stop_by_signal, 0);
  g_stopping = 0;
  show_shown_color();
}

extern "C" void show_color_again(int) {
  if (g_stopping == 0) show_shown_color();
}

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  (void)sigemptyset(&action.sa_mask);
  (void)sigaction(signal_number, &action, nullptr);
}

// A signal that the caller chose to ignore (nohup, a background job)
// stays ignored. A sanitizer's handler of the faults gives way: a run
// killed from outside must clean up in that build too.
void take(int signal_number, void (*handler)(int), int flags) {
  if (signal_number <= 0 || signal_number >= kSignals) return;
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0 ||
      ((previous.sa_flags & SA_SIGINFO) == 0 &&
       previous.sa_handler == SIG_IGN)) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  (void)sigemptyset(&action.sa_mask);
  g_installed[signal_number] =
      sigaction(signal_number, &action, &g_previous[signal_number]) == 0;
}

void take_ending(int signal_number) {
  take(signal_number, end_by_signal, static_cast<int>(SA_RESETHAND));
}

sigset_t handled_set() {
  sigset_t set;
  (void)sigemptyset(&set);
  for (int signal_number = 1; signal_number < kSignals; ++signal_number) {
    if (g_installed[signal_number]) (void)sigaddset(&set, signal_number);
  }
  return set;
}

}  // namespace

InterruptHandling::InterruptHandling(bool color) {
  g_color = color ? 1 : 0;
  for (int signal_number : kEnding) take_ending(signal_number);
#ifdef SIGRTMIN
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX;
       ++signal_number) {
    take_ending(signal_number);
  }
#endif
  // Stopping and continuing change nothing but the colour.
  if (color) {
    take(SIGTSTP, stop_by_signal, 0);
    take(SIGCONT, show_color_again, SA_RESTART);
  }
}

InterruptHandling::~InterruptHandling() {
  for (int signal_number = 1; signal_number < kSignals; ++signal_number) {
    if (g_installed[signal_number]) {
      (void)sigaction(signal_number, &g_previous[signal_number], nullptr);
    }
    g_installed[signal_number] = false;
  }
  g_color = 0;
}

int remove_on_interrupt(const std::string& path) {
  return g_removals.add(path);
}

void forget_on_interrupt(int slot) { g_removals.forget(slot); }

void ignore_interrupts() {
  for (int signal_number = 1; signal_number < kSignals; ++signal_number) {
    // Every handled signal ends the process but the two of the terminal.
    if (!g_installed[signal_number] || signal_number == SIGTSTP ||
        signal_number == SIGCONT) {
      continue;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    (void)sigemptyset(&ignore.sa_mask);
    (void)sigaction(signal_number, &ignore, nullptr);
  }
}

InterruptHold::InterruptHold() {
  sigset_t all = handled_set();
  (void)sigprocmask(SIG_BLOCK, &all, &previous_);
}

InterruptHold::~InterruptHold() {
  (void)sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace korvant
