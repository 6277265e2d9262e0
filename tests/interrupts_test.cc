// What each interrupt does to a process that registered a file to remove:
// every signal that would end it removes the file first and still ends
// it, and once a run's work is done a held interrupt no longer can.

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "bulletin/progress.h"
#include "console/console.h"
#include "console/interrupts.h"
#include "support/bytes.h"
#include "support/file_bytes.h"
#include "support/memory_streams.h"
#include "support/scratch_dir.h"

#ifndef _WIN32
namespace korvant {
namespace {

using namespace korvant::test;

// Runs `body` in a child process; its wait status.
template <typename Body>
int in_child(Body body) {
  pid_t child = ::fork();
  if (child == 0) {
    // SIGQUIT and SIGXCPU would leave a core file.
    struct rlimit none {
      0, 0
    };
    (void)::setrlimit(RLIMIT_CORE, &none);
    body();
    ::_exit(0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return status;
}

TEST(InterruptsTest, EveryEndingSignalRemovesTheFileAndEnds) {
  ScratchDir dir;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1,
                            SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF}) {
    SCOPED_TRACE(signal_number);
    std::string path = dir.file("temporary");
    write_file(path, "staged");
    int status = in_child([&] {
      InterruptHandling handling(false);
      (void)remove_on_interrupt(path);
      (void)::raise(signal_number);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << status;
    EXPECT_FALSE(file_bytes(path).has_value()) << "the file was left";
  }
}

TEST(InterruptsTest, AHeldInterruptEndsTheProcessUnlessTheWorkIsDone) {
  for (bool done : {false, true}) {
    SCOPED_TRACE(done);
    int status = in_child([&] {
      InterruptHandling handling(false);
      InterruptHold hold;
      (void)::raise(SIGTERM);
      if (done) ignore_interrupts();
    });
    if (done) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
  }
}

// Once the work is done, the signals that would end the run are ignored,
// and only they: the terminal's stop and continue keep their handlers, and
// a signal the run never handled (a read or write from the background)
// keeps its default action.
TEST(InterruptsTest, OnceDoneOnlyTheEndingSignalsAreIgnored) {
  struct Kept {
    int signal_number;
    bool ignored;
  };
  const Kept kept[] = {{SIGTERM, true},  {SIGINT, true},   {SIGHUP, true},
                       {SIGTSTP, false}, {SIGCONT, false}, {SIGTTIN, false},
                       {SIGTTOU, false}};
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.signal_number);
    int status = in_child([&] {
      InterruptHandling handling(true);
      struct sigaction was {};
      (void)::sigaction(k.signal_number, nullptr, &was);
      ignore_interrupts();
      struct sigaction now {};
      (void)::sigaction(k.signal_number, nullptr, &now);
      bool ignored = now.sa_handler == SIG_IGN;
      bool same = now.sa_handler == was.sa_handler;
      ::_exit(ignored == k.ignored && (k.ignored || same) ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// Continued, a terminal is given the colour that was in force again:
// after a percentage, the light blue of its percent sign, not the white of
// its label or the yellow of its number; before any colour, nothing.
TEST(InterruptsTest, ContinuedTheTerminalGetsTheColourInForceAgain) {
  for (bool shown_any : {true, false}) {
    SCOPED_TRACE(shown_any);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    int status = in_child([&] {
      (void)::dup2(ends[1], 2);
      (void)::close(ends[0]);
      (void)::close(ends[1]);
      g_shown_color = -1;
      InterruptHandling handling(true);
      MemorySink shown;
      Console console(shown, true);
      ProgressLine progress(console);
      if (shown_any) progress.show_progress(50, 100);
      (void)::raise(SIGCONT);
    });
    ::close(ends[1]);
    std::string terminal;
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
      terminal.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(visible(terminal), visible(shown_any ? "\x1B[94m" : ""));
  }
}

}  // namespace
}  // namespace korvant
#endif
