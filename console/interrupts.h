// What the process does when it is interrupted (any signal that would end
// it and that it may catch; on Windows Ctrl-C, Ctrl-Break, closing the
// console), stopped (SIGTSTP) or continued (SIGCONT): it removes the files
// that it must not leave behind and gives the terminal its own colour
// back, then ends or stops as the signal would have made it.
#ifndef KORVANT_CONSOLE_INTERRUPTS_H_
#define KORVANT_CONSOLE_INTERRUPTS_H_

#include <csignal>
#include <string>

#include "console/palette.h"

namespace korvant {

// Palette number of the colour the console shows now, or -1 for none yet;
// read by the handlers.
extern volatile std::sig_atomic_t g_shown_color;

// Records that the console now shows `color`.
inline void note_shown_color(Color color) {
  g_shown_color = static_cast<std::sig_atomic_t>(color);
}

// Handles the interrupts while it lasts. A signal that the caller ignores
// stays ignored.
class InterruptHandling {
 public:
  // `color`: colour sequences reach the terminal, which must get its own
  // colour back before the process ends or stops.
  explicit InterruptHandling(bool color);
  ~InterruptHandling();
  InterruptHandling(const InterruptHandling&) = delete;
  InterruptHandling& operator=(const InterruptHandling&) = delete;
};

// Has an interrupt remove `path` (a temporary file) before the process
// ends; returns the slot to forget it by, or -1 when every slot is taken.
int remove_on_interrupt(const std::string& path);

#ifdef _WIN32
// Has an interrupt put mode `mode` back on console `console` as well.
void restore_mode_on_interrupt(void* console, unsigned long mode);
#endif

// Forgets the file of `slot`: it was put in place or removed already.
void forget_on_interrupt(int slot);

// Ignores every interrupt that would end the process from now on, one
// held meanwhile included: for a run whose work is done, so that its
// status tells the truth.
void ignore_interrupts();

// Holds the interrupts while it lasts: one that arrives meanwhile takes
// effect when it ends. For steps that must not be cut in two.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_{};
#endif
};

}  // namespace korvant

#endif  // KORVANT_CONSOLE_INTERRUPTS_H_
