// Runs korvant-update as a nightly job would: good nights, broken lists,
// refused names, full disks, a second update and interruptions. Each case
// checks the status, the one line on standard error, both bulletins, and
// that no temporary file is left behind.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "io/files.h"
#include "support/bytes.h"
#include "support/case_name.h"
#include "support/listings.h"
#include "support/program_fixture.h"

namespace korvant {
namespace {

using namespace korvant::test;
namespace fs = std::filesystem;

// What a bulletin holds after an update.
enum class Holds {
  kNothing,  // no such file
  kOld,      // the bulletin from before, byte for byte
  kNew,      // the new list's bulletin, every byte
  kOthers,   // the bulletin that the other update made of the small list
};

// How korvant-update is started.
enum class Start {
  kArguments,           // the arguments alone
  kBesideHeldUpdate,    // while another update, reading a held pipe, holds
                        // the lock; it ends with the small list afterwards
  kAfterAnotherUpdate,  // likewise, but this one waits and ends last
  kInterrupt,           // SIGINT once the temporary files exist
  kTermination,         // SIGTERM, likewise
  kHangup,              // SIGHUP, likewise
};

// Bulletins from an earlier night: the large list's, 20,000 entries.
void old_large_pair(const ScratchDir& dir) {
  write_file(dir.file("A.ASC"), large_listing().ascii);
  write_file(dir.file("A.ANS"), large_listing().ansi);
}

// Bulletins from an earlier night, of no entry at all.
void old_stale_pair(const ScratchDir& dir) {
  write_file(dir.file("A.ASC"), kStaleAscii);
  write_file(dir.file("A.ANS"), kStaleAnsi);
}

struct UpdateCase {
  const char* name;
  std::function<void(const ScratchDir&)> setup;  // the old bulletins
  Listing (*list)();                             // LIST, and its bulletins
  std::vector<std::string> args;
  int status;
  std::string err;                 // standard error, every byte
  Holds ascii;                     // what A.ASC holds afterwards
  Holds ansi;                      // what A.ANS holds afterwards
  std::vector<std::string> files;  // the folder afterwards, hidden ones too
  Start start = Start::kArguments;
};

// The system's words for the errors that the cases meet.
#ifdef _WIN32
const std::string kNoSuchFile = system_error_text(ERROR_FILE_NOT_FOUND);
const std::string kNoSuchFolder = system_error_text(ERROR_PATH_NOT_FOUND);
const std::string kIsFolder = system_error_text(ERROR_ACCESS_DENIED);
#else
const std::string kNoSuchFile = system_error_text(ENOENT);
const std::string kNoSuchFolder = system_error_text(ENOENT);
const std::string kIsFolder = system_error_text(EISDIR);
#endif

const std::string kUsageLine =
    "Usage: korvant-update [--force] [--wait SECONDS] ECHOLIST "
    "ASCII-BULLETIN [ANSI-BULLETIN]\n";

const std::vector<std::string> kPair = {"A.ANS", "A.ASC", "A.ASC.lock", "LIST"};

class UpdateTest : public ProgramTest,
                   public ::testing::WithParamInterface<UpdateCase> {
 protected:
  void expect_holds(const std::string& name, Holds holds,
                    const std::string& old_bytes, const std::string& new_bytes,
                    const std::string& others_bytes) {
    SCOPED_TRACE(name);
    std::string bytes = file(name);
    switch (holds) {
      case Holds::kNothing:
        EXPECT_EQ(bytes, "<missing>");
        break;
      case Holds::kOld:
        EXPECT_TRUE(bytes == old_bytes) << "the old bulletin was touched";
        break;
      case Holds::kNew:
        EXPECT_TRUE(bytes == new_bytes) << visible(bytes.substr(0, 300));
        break;
      case Holds::kOthers:
        EXPECT_TRUE(bytes == others_bytes) << visible(bytes.substr(0, 300));
        break;
    }
  }

  ProgramRun run_as(Start how, const std::vector<std::string>& args) {
    switch (how) {
      case Start::kArguments:
        return run_update(args);
#ifndef _WIN32
      case Start::kBesideHeldUpdate:
        return beside_held_update(args, false);
      case Start::kAfterAnotherUpdate:
        return beside_held_update(args, true);
      case Start::kInterrupt:
        return interrupt(args, SIGINT);
      case Start::kTermination:
        return interrupt(args, SIGTERM);
      case Start::kHangup:
        return interrupt(args, SIGHUP);
#endif
      default:
        ADD_FAILURE() << "not available on this system";
        return ProgramRun{};
    }
  }

#ifndef _WIN32
  // True once a temporary file of the update stands beside A.ASC.
  bool staged() const {
    for (const std::string& name : files()) {
      if (name.rfind(".A.ASC.new-", 0) == 0) return true;
    }
    return false;
  }

  bool wait_until_staged() const {
    for (int i = 0; i < 1000 && !staged(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return staged();
  }

  // The other update converts the small list, which it reads from a pipe
  // that it gets only once this one has started. With `waits`, this one
  // runs in the background until the other has ended.
  ProgramRun beside_held_update(const std::vector<std::string>& args,
                                bool waits) {
    LiveProgram other(with_update({"/dev/stdin", "A.ASC", "A.ANS"}),
                      dir_.path(), false);
    EXPECT_TRUE(wait_until_staged()) << "the other update never started";
    ProgramRun result;
    if (!waits) {
      result = run_update(args);
    } else {
      LiveProgram waiting(with_update(args), dir_.path(), false);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      other.feed(kEcholist);
      EXPECT_EQ(other.finish().status, 0) << "the other update";
      return waiting.finish();
    }
    other.feed(kEcholist);
    EXPECT_EQ(other.finish().status, 0) << "the other update";
    return result;
  }

  // The signal lands while the update waits on the held pipe, with its
  // temporary files made.
  ProgramRun interrupt(const std::vector<std::string>& args, int signal) {
    LiveProgram program(with_update(args), dir_.path(), false);
    EXPECT_TRUE(wait_until_staged());
    program.send(signal);
    return program.finish();
  }
#endif
};

TEST_P(UpdateTest, KeepsTheOldPairUnlessTheNewOneIsWhole) {
  const UpdateCase& c = GetParam();
  const Listing fresh = c.list();
  write_file(dir_.file("LIST"), fresh.echolist);
  std::string old_ascii = kStaleAscii;
  std::string old_ansi = kStaleAnsi;
  if (c.setup) {
    c.setup(dir_);
    old_ascii = file("A.ASC");
    old_ansi = file("A.ANS");
  }
  ProgramRun result = run_as(c.start, c.args);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(visible(result.err), visible(c.err));
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(file("LIST") == fresh.echolist) << "the echolist was touched";
  expect_holds("A.ASC", c.ascii, old_ascii, fresh.ascii, kAsciiBulletin);
  expect_holds("A.ANS", c.ansi, old_ansi, fresh.ansi, kAnsiBulletin);
  EXPECT_EQ(files(), c.files) << "a temporary file was left behind";
}

void make_subdirectory(const ScratchDir& dir) {
  old_stale_pair(dir);
  fs::create_directory(system_path(dir.file("SUB")));
}

Listing small() { return small_listing(); }
Listing large() { return large_listing(); }
// The small fixture's body three times: 6 entries.
Listing cut_off() { return repeated_listing(3); }
// Exactly half the entries of the large list.
Listing half() { return repeated_listing(5000); }
Listing empty() { return Listing{}; }
Listing html() {
  return Listing{"<html><body>502 Bad Gateway</body></html>\r\n", "", "", ""};
}

std::vector<UpdateCase> update_cases() {
  // clang-format off
  std::vector<UpdateCase> cases = {
      UpdateCase{"GoodNight", old_stale_pair, small,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair},
      UpdateCase{"FirstNight", nullptr, small,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair},
      UpdateCase{"AsciiOnly", old_stale_pair, small, {"LIST", "A.ASC"},
                 0, "", Holds::kNew, Holds::kOld, kPair},
      UpdateCase{"LargeListOverLarge", old_large_pair, large,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair},
      UpdateCase{"EmptyList", old_stale_pair, empty,
                 {"LIST", "A.ASC", "A.ANS"},
                 4, kept("LIST: the new list has no entry line"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"NotAnEcholist", old_stale_pair, html,
                 {"LIST", "A.ASC", "A.ANS"},
                 4, kept("LIST: the new list has no entry line"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"CutOffList", old_large_pair, cut_off,
                 {"LIST", "A.ASC", "A.ANS"},
                 4, kept("LIST: the new list has 6 entry lines, fewer than "
                         "half of the 20000 in A.ASC"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"CutOffListForced", old_large_pair, cut_off,
                 {"--force", "LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair},
      UpdateCase{"HalfTheEntriesIsEnough", old_large_pair, half,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair},
      UpdateCase{"MissingList", old_stale_pair, small,
                 {"MISSING", "A.ASC", "A.ANS"},
                 2, kept("MISSING: " + kNoSuchFile),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"AsciiIsTheList", nullptr, small,
                 {"LIST", "LIST", "A.ANS"},
                 2, kept("LIST: is the echolist itself"),
                 Holds::kNothing, Holds::kNothing, {"LIST", "LIST.lock"}},
      UpdateCase{"AnsiIsTheList", old_stale_pair, small,
                 {"LIST", "A.ASC", "LIST"},
                 2, kept("LIST: is the echolist itself"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"AnsiIsTheAscii", old_stale_pair, small,
                 {"LIST", "A.ASC", "./A.ASC"},
                 2, kept("./A.ASC: is the ASCII bulletin under another name"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"AsciiFolderMissing", old_stale_pair, small,
                 {"LIST", "NO/A.ASC", "A.ANS"},
                 2, kept("NO/A.ASC.lock: " + kNoSuchFolder),
                 Holds::kOld, Holds::kOld, {"A.ANS", "A.ASC", "LIST"}},
      UpdateCase{"AnsiFolderMissing", old_stale_pair, small,
                 {"LIST", "A.ASC", "NO/A.ANS"},
                 2, kept("NO/A.ANS: " + kNoSuchFolder),
                 Holds::kOld, Holds::kOld, kPair},
      // The ASCII bulletin is in place before the ANSI one fails: it must
      // come back.
      UpdateCase{"AnsiCannotBeReplaced", make_subdirectory, small,
                 {"LIST", "A.ASC", "SUB"},
                 3, kept("SUB: " + kIsFolder),
                 Holds::kOld, Holds::kOld,
                 {"A.ANS", "A.ASC", "A.ASC.lock", "LIST", "SUB"}},
      UpdateCase{"NoPaths", nullptr, small, {"LIST"},
                 1, "korvant-update: an echolist and an ASCII bulletin must "
                    "be named\n" + kUsageLine,
                 Holds::kNothing, Holds::kNothing, {"LIST"}},
      UpdateCase{"TooManyPaths", nullptr, small,
                 {"LIST", "A.ASC", "A.ANS", "X"},
                 1, "korvant-update: too many paths: X\n" + kUsageLine,
                 Holds::kNothing, Holds::kNothing, {"LIST"}},
      UpdateCase{"UnknownOption", nullptr, small,
                 {"--quiet", "LIST", "A.ASC"},
                 1, "korvant-update: unknown option --quiet\n" + kUsageLine,
                 Holds::kNothing, Holds::kNothing, {"LIST"}},
      UpdateCase{"WaitWithoutSeconds", nullptr, small,
                 {"--wait", "soon", "LIST", "A.ASC"},
                 1, "korvant-update: --wait needs a whole number of "
                    "seconds\n" + kUsageLine,
                 Holds::kNothing, Holds::kNothing, {"LIST"}},
  };
#ifndef _WIN32
  std::vector<UpdateCase> posix_cases = {
      UpdateCase{"HeldByAnotherUpdate", old_stale_pair, large,
                 {"--wait", "0", "LIST", "A.ASC", "A.ANS"},
                 5, kept("A.ASC: another update holds the bulletins"),
                 Holds::kOthers, Holds::kOthers, kPair,
                 Start::kBesideHeldUpdate},
      UpdateCase{"WaitsForAnotherUpdate", old_stale_pair, large,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kAfterAnotherUpdate},
      UpdateCase{"Interrupted", old_stale_pair, small,
                 {"/dev/stdin", "A.ASC", "A.ANS"}, 128 + SIGINT, "",
                 Holds::kOld, Holds::kOld, kPair, Start::kInterrupt},
      UpdateCase{"Terminated", old_stale_pair, small,
                 {"/dev/stdin", "A.ASC", "A.ANS"}, 128 + SIGTERM, "",
                 Holds::kOld, Holds::kOld, kPair, Start::kTermination},
      UpdateCase{"HungUp", old_stale_pair, small,
                 {"/dev/stdin", "A.ASC", "A.ANS"}, 128 + SIGHUP, "",
                 Holds::kOld, Holds::kOld, kPair, Start::kHangup},
  };
  for (UpdateCase& c : posix_cases) cases.push_back(std::move(c));
#endif
#ifdef __linux__
  cases.push_back(UpdateCase{
      "ListUnreadable", old_stale_pair, small,
      {"/proc/self/mem", "A.ASC", "A.ANS"},
      3, kept("/proc/self/mem: " + system_error_text(EIO)),
      Holds::kOld, Holds::kOld, kPair});
#endif
  // clang-format on
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Updates, UpdateTest,
                         ::testing::ValuesIn(update_cases()), CaseName());

}  // namespace
}  // namespace korvant
