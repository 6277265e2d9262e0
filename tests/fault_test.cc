// Runs korvant where things go wrong: refused names, missing folders, full
// disks, unreadable files, closed streams and signals. Each case checks the
// status, the console and what every file holds afterwards.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"
#include "support/listings.h"
#include "support/program_fixture.h"
#include "support/run_program.h"
#include "support/samples.h"
#include "support/system_path.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvant {
namespace {

using namespace korvant::test;
namespace fs = std::filesystem;

// What a bulletin holds after a failed run.
enum class Left {
  kAbsent,         // never created
  kStale,          // an earlier run's bulletin, kept byte for byte
  kEmpty,          // opened, then the run stopped before any batch
  kComplete,       // every byte, as after a successful run
  kHeaderAndRule,  // the header and the closing rule: the echolist failed
};

// How the program is started and what its streams are.
enum class Via {
  kArguments,          // the arguments alone
  kPipe,               // LIST through `cat LIST |`
  kHeldPipe,           // LIST fed through a pipe once "Standby" has arrived
  kInterrupt,          // SIGINT on a terminal while the pipe is held empty
  kTermination,        // SIGTERM, likewise
  kHangup,             // SIGHUP, likewise
  kStderrClosed,       // standard error closed (2>&-)
  kStderrFull,         // standard error on a full disk
  kStderrQuitReader,   // standard error a pipe whose reader has quit
  kStdinClosed,        // standard input closed (<&-)
  kStdinStderrClosed,  // standard input and standard error closed
  kRemovedFolder,      // in a working folder removed before it starts
  kQuit,               // SIGQUIT on a terminal while the pipe is held empty
  kTerminationInterruptIgnored,  // SIGTERM, with SIGINT ignored by the caller
  kStopAndContinue,   // SIGTSTP then SIGCONT on a terminal, then LIST fed
  kBesideAnotherRun,  // while another korvant writes A.ASC and A.ANS
};

// Stands in a case's arguments and console for the scratch folder's path.
const std::string kDir = "{dir}";

// `text` with every kDir in it replaced by `dir`.
std::string in_folder(std::string text, const std::string& dir) {
  for (std::size_t at = text.find(kDir); at != std::string::npos;
       at = text.find(kDir, at + dir.size())) {
    text.replace(at, kDir.size(), dir);
  }
  return text;
}

// Stands in a case's console for the Standby message and every percentage
// of a complete run on the large echolist.
const std::string kLargeRun = "<Standby and the large echolist's percentages>";

struct FaultCase {
  const char* name;
  std::function<void(const ScratchDir&)> setup;
  std::vector<std::string> args;
  int status;
  std::string console;
  Left ascii;                 // what A.ASC holds afterwards
  Left ansi;                  // what A.ANS holds afterwards
  Via via = Via::kArguments;  // how the program runs
  bool large = false;         // LIST is the large echolist
  // LIST holds these bytes instead, of which every bulletin holds none.
  std::optional<std::string> echolist = std::nullopt;
};

TEST(PercentagesTest, FollowTheRuleOnTheSmallFixture) {
  EXPECT_EQ(percentages_of(kEcholist), kProgress);
}

class FaultTest : public ProgramTest,
                  public ::testing::WithParamInterface<FaultCase> {
 protected:
  // What a bulletin must hold when a case leaves it `left`: the complete
  // bulletin, the earlier one, and so on; nothing when it must be missing.
  static ExpectedFile left_as(Left left, const std::string& complete,
                              const std::string& stale,
                              const std::string& header_and_rule) {
    const std::pair<Left, ExpectedFile> kLeft[] = {
        {Left::kAbsent, {std::nullopt, "missing"}},
        {Left::kStale, {stale, "the earlier bulletin, untouched"}},
        {Left::kEmpty, {std::string(), "empty"}},
        {Left::kComplete, {complete, "the complete bulletin"}},
        {Left::kHeaderAndRule,
         {header_and_rule, "the header and the closing rule"}},
    };
    return expected_as(left, kLeft);
  }

  ProgramRun run_via(Via via, std::vector<std::string> args) {
    for (std::string& arg : args) arg = in_folder(arg, dir_.path());
    switch (via) {
      case Via::kArguments:
        return run(args);
#ifndef _WIN32
      case Via::kPipe:
        return run_after_pipe(args);
      case Via::kHeldPipe:
        return run_through_held_pipe(args);
      case Via::kInterrupt:
        return interrupt(args, SIGINT);
      case Via::kTermination:
        return interrupt(args, SIGTERM);
      case Via::kHangup:
        return interrupt(args, SIGHUP);
      case Via::kStderrClosed:
        return run_in_shell("exec \"$0\" \"$@\" 2>&-", args);
      case Via::kStderrFull:
        return run_in_shell("exec \"$0\" \"$@\" 2>/dev/full", args);
      case Via::kStderrQuitReader:
        return run_with_quit_reader(with_program(args), dir_.path());
      case Via::kStdinClosed:
        return run_in_shell("exec \"$0\" \"$@\" <&-", args);
      case Via::kStdinStderrClosed:
        return run_in_shell("exec \"$0\" \"$@\" <&- 2>&-", args);
      case Via::kRemovedFolder:
        return run_in_shell(
            "mkdir GONE && cd GONE && rmdir ../GONE && exec \"$0\" \"$@\"",
            args);
      case Via::kQuit:
        return interrupt(args, SIGQUIT);
      case Via::kTerminationInterruptIgnored:
        return interrupt(args, SIGTERM, "trap '' INT; ");
      case Via::kStopAndContinue:
        return stop_and_continue(args);
      case Via::kBesideAnotherRun:
        return beside_another_run(args);
#endif
      default:
        ADD_FAILURE() << "not available on this system";
        return ProgramRun{};
    }
  }

#ifndef _WIN32
  // "Standby" must arrive while the pipe is still empty.
  ProgramRun run_through_held_pipe(const std::vector<std::string>& args) {
    LiveProgram program(with_program(args), dir_.path(), false);
    EXPECT_TRUE(program.wait_for(kStandby, std::chrono::seconds(10)))
        << "the console waited on the echolist";
    program.feed(file("LIST"));
    return program.finish();
  }

  // The signal lands while the program waits on the empty pipe. `shell`
  // runs first, in the shell that then becomes the program.
  ProgramRun interrupt(const std::vector<std::string>& args, int signal,
                       const std::string& shell = "") {
    std::vector<std::string> argv = with_program(args);
    if (!shell.empty()) {
      argv.insert(argv.begin(),
                  {"/bin/sh", "-c", shell + "exec \"$0\" \"$@\""});
    }
    return ProgramTest::interrupt(argv, signal, true, shows_standby);
  }

  // Ctrl-Z stops the program as a shell's job, the terminal given its own
  // colour; continued, the program's again, and a second Ctrl-Z does the
  // same. The run then goes on to its end.
  ProgramRun stop_and_continue(const std::vector<std::string>& args) {
    LiveProgram program(with_program(args), dir_.path(), true, true);
    std::string shown = kStandby;
    EXPECT_TRUE(program.wait_for(shown, std::chrono::seconds(10)));
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("Ctrl-Z number " + std::to_string(round));
      program.send(SIGTSTP);
      shown += kConsoleDefault;
      EXPECT_TRUE(program.wait_for(shown, std::chrono::seconds(10)));
#ifdef __linux__
      EXPECT_TRUE(program.wait_until_stopped(std::chrono::seconds(5)))
          << "the program did not stop";
#endif
      program.send(SIGCONT);
      shown += kConsoleYellow;
      EXPECT_TRUE(program.wait_for(shown, std::chrono::seconds(10)));
    }
    program.feed(file("LIST"));
    return program.finish();
  }

  // The other run holds both bulletins while this one starts; it finishes
  // them afterwards, and must still find them its own.
  ProgramRun beside_another_run(const std::vector<std::string>& args) {
    return beside_another(
        with_program({"/dev/stdin", "A.ASC", "A.ANS"}), file("LIST"),
        shows_standby, [&](const std::function<void()>&) { return run(args); });
  }
#endif
};

TEST_P(FaultTest, EndsWithStatusMessageAndNothingLost) {
  const FaultCase& c = GetParam();
  Listing listing = c.large ? large_listing() : small_listing();
  if (c.echolist) listing = Listing{*c.echolist, "", "", kStandby};
  write_file(dir_.file("LIST"), listing.echolist);
  if (c.setup) c.setup(dir_);
  ProgramRun result = run_via(c.via, c.args);
  EXPECT_EQ(result.status, c.status);
  std::string console = in_folder(c.console, dir_.path());
  if (console.compare(0, kLargeRun.size(), kLargeRun) == 0) {
    console.replace(0, kLargeRun.size(), listing.console);
  }
  EXPECT_TRUE(result.err == console)
      << visible(result.err.substr(0, 2000)) << "\nwanted\n"
      << visible(console.substr(0, 2000));
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(file("LIST") == listing.echolist) << "the echolist was touched";
  expect_file("A.ASC",
              left_as(c.ascii, listing.ascii, kStaleAscii,
                      golden_ascii_header() + crlf("\n" + bars(79) + "\n")));
  expect_file("A.ANS",
              left_as(c.ansi, listing.ansi, kStaleAnsi,
                      golden_ansi_header() + crlf("\n" + kClosingColour +
                                                  bars(79) + kReset + "\n")));
}

void make_stale_bulletins(const ScratchDir& dir) {
  write_file(dir.file("A.ASC"), kStaleAscii);
  write_file(dir.file("A.ANS"), kStaleAnsi);
}

void hard_link_to_list(const ScratchDir& dir) {
  fs::create_hard_link(system_path(dir.file("LIST")),
                       system_path(dir.file("HARD")));
}

#ifndef _WIN32
void symbolic_link_to_list(const ScratchDir& dir) {
  fs::create_symlink("LIST", dir.file("LINK"));
}

// L1 leads to L2 and so on, and L40 to LIST: as many links as the kernel
// follows in one name.
void chain_of_forty_links(const ScratchDir& dir) {
  for (int i = 1; i < 40; ++i) {
    fs::create_symlink("L" + std::to_string(i + 1),
                       dir.file("L" + std::to_string(i)));
  }
  fs::create_symlink("LIST", dir.file("L40"));
}

// HERE is the scratch directory itself, reached through a link.
void linked_folder(const ScratchDir& dir) {
  fs::create_directory_symlink(".", dir.file("HERE"));
}

// LINK names A.ASC, which does not exist yet.
void dangling_link_to_ascii(const ScratchDir& dir) {
  fs::create_symlink("A.ASC", dir.file("LINK"));
}
#endif

void make_subdirectory(const ScratchDir& dir) {
  fs::create_directory(system_path(dir.file("SUB")));
}

// A relative path of 3,000 bytes: eleven directories and a file name.
std::string long_path() {
  std::string path;
  for (int i = 0; i < 11; ++i) path += std::string(250, 'd') + "/";
  return path + std::string(3000 - 11 * 251, 'f');
}

#ifndef _WIN32
void make_long_path_directories(const ScratchDir& dir) {
  fs::create_directories(
      dir.file(fs::path(long_path()).parent_path().string()));
}
#endif

const std::string kWriteFailure = kStandby + kProgress;

// Cases that hold on every system.
std::vector<FaultCase> portable_faults() {
  // clang-format off
  return {
      FaultCase{"MissingEcholist", nullptr, {"MISSING", "A.ASC"},
                2, cannot("Open", "MISSING"),
                Left::kAbsent, Left::kAbsent},
      // A name's controls are shown, never sent to the terminal.
      FaultCase{"ControlsOfANameAreShown", nullptr,
                {"NO\x1b]0;PWNED\x07\x1b[2J", "A.ASC"},
                2, cannot("Open", "NO\\x1b]0;PWNED\\x07\\x1b[2J"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"EcholistIsDirectory", make_subdirectory,
                {"SUB", "A.ASC", "A.ANS"},
                2, cannot("Open", "SUB"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AsciiIsDirectory", make_subdirectory,
                {"LIST", "SUB", "A.ANS"},
                2, cannot("Open", "SUB"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AsciiInMissingDirectory", nullptr,
                {"LIST", "NO/A.ASC", "A.ANS"},
                2, cannot("Open", "NO/A.ASC"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AnsiInMissingDirectory", nullptr,
                {"LIST", "A.ASC", "NO/A.ANS"},
                2, cannot("Open", "NO/A.ANS"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AsciiNamesEcholist", nullptr, {"LIST", "LIST", "A.ANS"},
                2, cannot("Open", "LIST"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AsciiNamesEcholistAsDotSlash", nullptr,
                {"LIST", "./LIST", "A.ANS"},
                2, cannot("Open", "./LIST"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AsciiIsHardLinkToEcholist", hard_link_to_list,
                {"LIST", "HARD", "A.ANS"},
                2, cannot("Open", "HARD"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"EcholistThroughHardLinkAsciiByName", hard_link_to_list,
                {"HARD", "LIST"},
                2, cannot("Open", "LIST"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AnsiNamesEcholist", hard_link_to_list,
                {"LIST", "A.ASC", "HARD"},
                2, cannot("Open", "HARD"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AnsiNamesAsciiNotYetCreated", nullptr,
                {"LIST", "A.ASC", "./A.ASC"},
                2, cannot("Open", "./A.ASC"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AnsiNamesEcholistKeepsAscii", make_stale_bulletins,
                {"LIST", "A.ASC", "LIST"},
                2, cannot("Open", "LIST"),
                Left::kStale, Left::kStale},
      FaultCase{"AnsiNamesAsciiKeepsIt", make_stale_bulletins,
                {"LIST", "A.ASC", "A.ASC"},
                2, cannot("Open", "A.ASC"),
                Left::kStale, Left::kStale},
      FaultCase{"AnsiNamesAsciiAsDotSlashKeepsIt", make_stale_bulletins,
                {"LIST", "A.ASC", "./A.ASC"},
                2, cannot("Open", "./A.ASC"),
                Left::kStale, Left::kStale},
      FaultCase{"AsciiNamesEcholistKeepsAnsi", make_stale_bulletins,
                {"LIST", "LIST", "A.ANS"},
                2, cannot("Open", "LIST"),
                Left::kStale, Left::kStale},
      FaultCase{"BothNameEcholistAsciiNamedFirst", make_stale_bulletins,
                {"LIST", "./LIST", "LIST"},
                2, cannot("Open", "./LIST"),
                Left::kStale, Left::kStale},
      FaultCase{"ExistingBulletinsTruncated", make_stale_bulletins,
                {"LIST", "A.ASC", "A.ANS"},
                0, kStandby + kProgress + kThankYou,
                Left::kComplete, Left::kComplete},
      FaultCase{"MissingEcholistWithLongPath", nullptr,
                {long_path(), "A.ASC"},
                2, cannot("Open", long_path()),
                Left::kAbsent, Left::kAbsent},
      // A message of 256 bytes, one more than the console's small buffer.
      FaultCase{"MissingEcholistFillingSmallBuffer", nullptr,
                {std::string(236, 'm')},
                2, cannot("Open", std::string(236, 'm')),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"EmptyEcholist", nullptr, {"LIST", "A.ASC", "A.ANS"},
                0, kStandby + kThankYou,
                Left::kHeaderAndRule, Left::kHeaderAndRule,
                Via::kArguments, false, ""},
      FaultCase{"NotAnEcholist", nullptr, {"LIST", "A.ASC", "A.ANS"},
                0, kStandby + kThankYou,
                Left::kHeaderAndRule, Left::kHeaderAndRule,
                Via::kArguments, false,
                "<html><body>502 Bad Gateway</body></html>\r\n"},
      FaultCase{"AsciiNamesEcholistByAbsolutePath", nullptr,
                {"LIST", kDir + "/LIST", "A.ANS"},
                2, cannot("Open", kDir + "/LIST"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AnsiNamesAsciiThroughMissingFolder", nullptr,
                {"LIST", "A.ASC", "NO/../A.ASC"},
                2, cannot("Open", "NO/../A.ASC"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AnsiNamesAsciiWithDotsInside", make_stale_bulletins,
                {"LIST", "A.ASC", "././A.ASC"},
                2, cannot("Open", "././A.ASC"),
                Left::kStale, Left::kStale},
  };
  // clang-format on
}

// Cases that need the system's own devices, links, pipes and signals.
std::vector<FaultCase> system_faults() {
  // clang-format off
#ifdef _WIN32
  return {
      FaultCase{"AsciiNamesEcholistInOtherCase", nullptr,
                {"LIST", "list", "A.ANS"},
                2, cannot("Open", "list"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AsciiNamesEcholistWithBackslash", nullptr,
                {"LIST", ".\\LIST", "A.ANS"},
                2, cannot("Open", ".\\LIST"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AnsiNamesAsciiNotYetCreatedInOtherCase", nullptr,
                {"LIST", "A.ASC", "a.asc"},
                2, cannot("Open", "a.asc"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"BothOnNulDevice", nullptr, {"LIST", "NUL", "NUL"},
                0, kStandby + kProgress + kThankYou,
                Left::kAbsent, Left::kAbsent},
  };
#else
  std::vector<FaultCase> cases = {
      FaultCase{"AsciiIsSymbolicLinkToEcholist", symbolic_link_to_list,
                {"LIST", "LINK", "A.ANS"},
                2, cannot("Open", "LINK"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"EcholistThroughLinkAsciiByName", symbolic_link_to_list,
                {"LINK", "LIST"},
                2, cannot("Open", "LIST"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AnsiNamesAsciiThroughLinkedFolder", linked_folder,
                {"LIST", "A.ASC", "HERE/A.ASC"},
                2, cannot("Open", "HERE/A.ASC"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AnsiNamesAsciiThroughDanglingLink", dangling_link_to_ascii,
                {"LIST", "LINK", "A.ASC"},
                2, cannot("Open", "A.ASC"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"BothOnNullDevice", nullptr,
                {"LIST", "/dev/null", "/dev/null"},
                0, kStandby + kProgress + kThankYou,
                Left::kAbsent, Left::kAbsent},
      FaultCase{"EcholistFromPipeHasNoPercentage", nullptr,
                {"/dev/stdin", "A.ASC", "A.ANS"},
                0, kStandby + kThankYou,
                Left::kComplete, Left::kComplete, Via::kPipe},
      FaultCase{"StandbyBeforeEcholistArrives", nullptr,
                {"/dev/stdin", "A.ASC", "A.ANS"},
                0, kStandby + kThankYou,
                Left::kComplete, Left::kComplete, Via::kHeldPipe},
      FaultCase{"InterruptGivesColorBack", nullptr,
                {"/dev/stdin", "A.ASC", "A.ANS"},
                128 + SIGINT, kConsoleYellow + kStandby + kConsoleDefault,
                Left::kEmpty, Left::kEmpty, Via::kInterrupt},
      FaultCase{"TerminationGivesColorBack", nullptr,
                {"/dev/stdin", "A.ASC", "A.ANS"},
                128 + SIGTERM, kConsoleYellow + kStandby + kConsoleDefault,
                Left::kEmpty, Left::kEmpty, Via::kTermination},
      FaultCase{"HangupGivesColorBack", nullptr,
                {"/dev/stdin", "A.ASC", "A.ANS"},
                128 + SIGHUP, kConsoleYellow + kStandby + kConsoleDefault,
                Left::kEmpty, Left::kEmpty, Via::kHangup},
      FaultCase{"StandardErrorClosed", nullptr, {"LIST", "A.ASC", "A.ANS"},
                0, "",
                Left::kComplete, Left::kComplete, Via::kStderrClosed, true},
      FaultCase{"StandardErrorReaderQuit", nullptr, {"LIST", "A.ASC", "A.ANS"},
                0, "",
                Left::kComplete, Left::kComplete, Via::kStderrQuitReader,
                true},
      FaultCase{"AsciiThroughFortyLinks", chain_of_forty_links,
                {"LIST", "L1", "A.ANS"},
                2, cannot("Open", "L1"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"EcholistAndAsciiBothStandardInput", nullptr,
                {"/dev/stdin", "/dev/stdin", "A.ANS"},
                2, cannot("Open", "/dev/stdin"),
                Left::kAbsent, Left::kAbsent, Via::kPipe},
      FaultCase{"StandardInputClosed", nullptr, {"LIST", "A.ASC", "A.ANS"},
                0, kConverted,
                Left::kComplete, Left::kComplete, Via::kStdinClosed},
      FaultCase{"StandardInputAndErrorClosed", nullptr, {"LIST", "A.ASC"},
                0, "",
                Left::kComplete, Left::kAbsent, Via::kStdinStderrClosed},
      FaultCase{"EcholistIsClosedStandardError", nullptr,
                {"/dev/stderr", "A.ASC"},
                0, "",
                Left::kHeaderAndRule, Left::kAbsent, Via::kStderrClosed},
      FaultCase{"WorkingFolderRemoved", nullptr,
                {kDir + "/LIST", "A.ASC", "A.ANS"},
                2, cannot("Open", "A.ASC"),
                Left::kAbsent, Left::kAbsent, Via::kRemovedFolder},
      FaultCase{"QuitGivesColorBack", nullptr,
                {"/dev/stdin", "A.ASC", "A.ANS"},
                128 + SIGQUIT, kConsoleYellow + kStandby + kConsoleDefault,
                Left::kEmpty, Left::kEmpty, Via::kQuit},
      FaultCase{"TerminationGivesColorBackWithInterruptIgnored", nullptr,
                {"/dev/stdin", "A.ASC", "A.ANS"},
                128 + SIGTERM, kConsoleYellow + kStandby + kConsoleDefault,
                Left::kEmpty, Left::kEmpty, Via::kTerminationInterruptIgnored},
      FaultCase{"SecondRunOnBulletinsBeingWritten", nullptr,
                {"LIST", "A.ASC", "A.ANS"},
                2, cannot("Open", "A.ASC"),
                Left::kComplete, Left::kComplete, Via::kBesideAnotherRun},
      // A message past the console's batch, written on its own.
      FaultCase{"MissingEcholistWithHugePath", nullptr,
                {std::string(40000, 'm')},
                2, cannot("Open", std::string(40000, 'm')),
                Left::kAbsent, Left::kAbsent},
  };
#ifdef __linux__
  // A full disk and an unreadable file exist as devices on Linux only.
  std::vector<FaultCase> linux_cases = {
      FaultCase{"AsciiOnFullDisk", nullptr, {"LIST", "/dev/full", "A.ANS"},
                3, kWriteFailure + cannot("Write", "/dev/full"),
                Left::kAbsent, Left::kComplete},
      FaultCase{"AnsiOnFullDisk", nullptr, {"LIST", "A.ASC", "/dev/full"},
                3, kWriteFailure + cannot("Write", "/dev/full"),
                Left::kComplete, Left::kAbsent},
      FaultCase{"BothOnFullDisk", nullptr, {"LIST", "/dev/full", "/dev/full"},
                3, kWriteFailure + cannot("Write", "/dev/full") +
                       cannot("Write", "/dev/full"),
                Left::kAbsent, Left::kAbsent},
      FaultCase{"AsciiOnFullDiskLargeEcholist", nullptr,
                {"LIST", "/dev/full", "A.ANS"},
                3, kLargeRun + cannot("Write", "/dev/full"),
                Left::kAbsent, Left::kComplete, Via::kArguments, true},
      FaultCase{"AnsiOnFullDiskLargeEcholist", nullptr,
                {"LIST", "A.ASC", "/dev/full"},
                3, kLargeRun + cannot("Write", "/dev/full"),
                Left::kComplete, Left::kAbsent, Via::kArguments, true},
      FaultCase{"EcholistUnreadable", nullptr,
                {"/proc/self/mem", "A.ASC", "A.ANS"},
                3, kStandby + cannot("Read", "/proc/self/mem"),
                Left::kHeaderAndRule, Left::kHeaderAndRule},
      FaultCase{"StandardErrorOnFullDisk", nullptr, {"LIST", "A.ASC", "A.ANS"},
                0, "",
                Left::kComplete, Left::kComplete, Via::kStderrFull, true},
  };
  for (FaultCase& c : linux_cases) cases.push_back(std::move(c));
#endif
#ifndef KORVANT_EMULATOR
  // qemu-user stops itself for the program's SIGTSTP and now and then
  // loses the SIGCONT that follows; the emulated runs leave this case out.
  cases.push_back(FaultCase{
      "StopAndContinueGiveColorsBack", nullptr,
      {"/dev/stdin", "A.ASC", "A.ANS"},
      0, kConsoleYellow + kStandby + kConsoleDefault + kConsoleYellow +
             kConsoleDefault + kConsoleYellow + kConsoleWhite + kThankYou +
             kConsoleDefault,
      Left::kComplete, Left::kComplete, Via::kStopAndContinue});
#endif
  return cases;
#endif
  // clang-format on
}

std::vector<FaultCase> all_faults() {
  std::vector<FaultCase> cases = portable_faults();
  for (FaultCase& c : system_faults()) cases.push_back(std::move(c));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(all_faults()),
                         CaseName());

#ifndef _WIN32
// A signal that the caller chose to ignore, as nohup does with SIGHUP,
// stays ignored: the run goes on to its end.
TEST_F(ProgramTest, IgnoredSignalStaysIgnored) {
  std::vector<std::string> argv =
      with_program({"/dev/stdin", "A.ASC", "A.ANS"});
  argv.insert(argv.begin(),
              {"/bin/sh", "-c", "trap '' TERM; exec \"$0\" \"$@\""});
  LiveProgram program(argv, dir_.path(), true);
  ASSERT_TRUE(program.wait_for(kStandby, std::chrono::seconds(10)));
  program.send(SIGTERM);
  program.feed(kEcholist);
  ProgramRun result = program.finish();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(visible(file("A.ASC")), visible(kAsciiBulletin));
  EXPECT_EQ(visible(file("A.ANS")), visible(kAnsiBulletin));
}
#endif

#if defined(__linux__) && !defined(KORVANT_EMULATOR)
// The colour sequences in `text`, in order.
std::vector<std::string> color_sequences(const std::string& text) {
  std::vector<std::string> found;
  for (std::size_t at = text.find("\x1B["); at != std::string::npos;
       at = text.find("\x1B[", at + 1)) {
    std::size_t end = text.find('m', at);
    if (end != std::string::npos)
      found.push_back(text.substr(at, end - at + 1));
  }
  return found;
}

// A Ctrl-Z while the colour comes back after a continue: the terminal is
// held full so that the program's write of the colour waits, and the
// second Ctrl-Z comes while it waits. It must find the handler armed, give
// the terminal its own colour and stop; the colour comes back after the
// next continue.
TEST_F(ProgramTest, ACtrlZWhileTheColourComesBackGivesTheTerminalItsOwn) {
  LiveProgram program(with_program({"/dev/stdin", "A.ASC", "A.ANS"}),
                      dir_.path(), true, true);
  ASSERT_TRUE(program.wait_for(kStandby, std::chrono::seconds(10)));
  program.send(SIGTSTP);
  ASSERT_TRUE(program.wait_until_stopped(std::chrono::seconds(5)));
  program.fill_terminal();
  program.send(SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  program.send(SIGTSTP);
  EXPECT_TRUE(program.wait_until_stopped(std::chrono::seconds(5)))
      << "the program did not stop again";
  program.send(SIGCONT);
  EXPECT_TRUE(program.wait_for(kConsoleYellow, std::chrono::seconds(5)));
  program.feed(kEcholist);
  ProgramRun result = program.finish();
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> shown = color_sequences(result.err);
  shown.resize(std::min<std::size_t>(shown.size(), 4));
  EXPECT_EQ(shown, (std::vector<std::string>{kConsoleYellow, kConsoleDefault,
                                             kConsoleDefault, kConsoleYellow}))
      << "stopped with the program's colour on the terminal";
  EXPECT_EQ(visible(file("A.ASC")), visible(kAsciiBulletin));
}
#endif

#ifdef __linux__
// A bulletin that takes its bytes in pieces: a FIFO whose reader stalls,
// so that each batch waits on it, and a write cut short when Ctrl-Z stops
// the program there and it is continued. It must still get every byte,
// in order.
TEST_F(ProgramTest, ABulletinWrittenInPiecesGetsEveryByte) {
  const Listing& listing = large_listing();
  write_file(dir_.file("LIST"), listing.echolist);
  ASSERT_EQ(::mkfifo(dir_.file("A.ANS").c_str(), 0644), 0);
  LiveProgram program(with_program({"LIST", "A.ASC", "A.ANS"}), dir_.path(),
                      true, true);
  std::string received;
  std::thread reader([&] {
    int fifo = ::open(dir_.file("A.ANS").c_str(), O_RDONLY);
    char buffer[4096];
    int reads = 0;
    for (ssize_t got; (got = ::read(fifo, buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(got));
      if (++reads % 4 == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    ::close(fifo);
  });
  for (int round = 0; round < 5; ++round) {
    program.read_for(std::chrono::milliseconds(20));
    program.send(SIGTSTP);
    (void)program.wait_until_stopped(std::chrono::seconds(2));
    program.send(SIGCONT);
  }
  ProgramRun result = program.finish();
  reader.join();
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(received == listing.ansi)
      << "the bytes that came differ: " << received.size() << " of "
      << listing.ansi.size();
  EXPECT_TRUE(file("A.ASC") == listing.ascii);
}
#endif

// Windows programs without a long-path manifest stop at 260 characters.
#ifndef _WIN32
TEST_F(ProgramTest, WritesBulletinAtLongPath) {
  make_long_path_directories(dir_);
  ASSERT_EQ(long_path().size(), 3000u);
  EXPECT_EQ(run({"LIST", long_path()}).status, 0);
  EXPECT_EQ(file(long_path()), kAsciiBulletin);
}
#endif

}  // namespace
}  // namespace korvant
