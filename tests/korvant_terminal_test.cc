// Runs korvant with standard error on a terminal: colours, and the
// terminal's own colour given back.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"
#include "support/program_fixture.h"
#include "support/run_program.h"
#include "support/samples.h"
#include "support/system_path.h"

namespace korvant {
namespace {

using namespace korvant::test;
namespace fs = std::filesystem;

#ifndef _WIN32
// Console bytes when standard error is a terminal.
struct TerminalCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string console;
  std::vector<std::string> environment = kColorTerminal;
  bool update = false;  // korvant-update rather than korvant
};

class TerminalTest : public ProgramTest,
                     public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(TerminalTest, ShowsMessagesInColor) {
  const TerminalCase& c = GetParam();
  std::vector<std::string> args =
      c.update ? with_update(c.args) : with_program(c.args);
  ProgramRun result = run_on_terminal(args, dir_.path(), c.environment);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(visible(result.err), visible(GetParam().console));
}

std::string colored_progress(const std::string& percent) {
  return kConsoleWhite + "\rPercent Complete: " + kConsoleYellow + percent +
         kConsoleLightBlue + "%";
}

INSTANTIATE_TEST_SUITE_P(
    Color, TerminalTest,
    ::testing::Values(
        TerminalCase{"Usage",
                     {},
                     1,
                     kConsoleLightRed + "\n\n\rInsuffecient Parameters" +
                         kConsoleWhite +
                         "\n\r\aKORVANT <ECHOLIST> <ASCII BULLETIN> <ANSI "
                         "BULLETIN>\n\rie. " +
                         kConsoleYellow +
                         "KORVANT C:\\GT\\ECHOLIST.BBS D:\\GENERAL\\24  "
                         "D:\\GENERAL\\24.CBS\n\n\r" +
                         kConsoleDefault},
        TerminalCase{"Conversion",
                     {"LIST", "A.ASC"},
                     0,
                     kConsoleYellow + kStandby + colored_progress("46") +
                         colored_progress("86") + colored_progress("92") +
                         colored_progress("100") + kConsoleWhite + kThankYou +
                         kConsoleDefault},
        TerminalCase{"CannotOpen",
                     {"MISSING"},
                     2,
                     kConsoleRed + cannot("Open", "MISSING") + kConsoleDefault},
        // The variables come from the process's own environment.
        TerminalCase{"DumbTerminal",
                     {"LIST", "A.ASC"},
                     0,
                     kConverted,
                     {"TERM=dumb", "NO_COLOR="}},
        TerminalCase{"NoColorSet",
                     {"LIST", "A.ASC"},
                     0,
                     kConverted,
                     {"TERM=xterm", "NO_COLOR=1"}},
        // On a terminal, an update shows its progress as korvant does, and
        // a failure in red on a line of its own.
        TerminalCase{"Update",
                     {"LIST", "A.ASC", "A.ANS"},
                     0,
                     kConsoleYellow + kStandby + colored_progress("46") +
                         colored_progress("86") + colored_progress("92") +
                         colored_progress("100") + kConsoleWhite + kThankYou +
                         kConsoleDefault,
                     kColorTerminal,
                     true},
        TerminalCase{"UpdateFails",
                     {"MISSING", "A.ASC", "A.ANS"},
                     2,
                     kConsoleRed + "\n\rkorvant-update: MISSING: " +
                         std::strerror(ENOENT) +
                         "; the old bulletins were kept\n\r" + kConsoleDefault,
                     kColorTerminal,
                     true}),
    CaseName());

// A continue that comes while the update waits for the lock, before any
// colour was shown, has no colour to give back: the terminal gets only the
// failure line.
TEST_F(ProgramTest, ContinueBeforeAnyColourShowsNone) {
  int lock = hold_lock(".A.ASC.lock");
  LiveProgram program(with_update({"--wait", "1", "LIST", "A.ASC", "A.ANS"}),
                      dir_.path(), true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  program.send(SIGCONT);
  ProgramRun result = program.finish();
  ::close(lock);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(visible(result.err),
            visible(kConsoleRed +
                    "\n\rkorvant-update: A.ASC: another update holds the "
                    "bulletins; the old bulletins were kept\n\r" +
                    kConsoleDefault));
}
#endif  // _WIN32

}  // namespace
}  // namespace korvant
