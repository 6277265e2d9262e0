// Runs both programs where a mount makes one file answer to two names (a
// folder that ignores case, a bind mount), where closing a file fails (a
// share that reports a full quota only then), and on a small disk that
// fills up. Each case runs in a mount namespace of its own, which ends with
// it; where one cannot be made, the case is skipped and says why.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/files.h"
#include "support/bytes.h"
#include "support/case_name.h"
#include "support/listings.h"
#include "support/program_fixture.h"

#ifdef __linux__
namespace korvant {
namespace {

using namespace korvant::test;

// The status with which a case's set-up says it cannot be made here.
constexpr int kCannotMount = 77;

// What a case mounts before the program runs, as shell commands, and what
// it does once the program has ended; `run` runs the program and sets
// $status.
struct Mount {
  std::string before;
  std::string after;
  std::string run = "\"$0\" \"$@\"; status=$?; ";
};

// BACK seen through CI, a folder that ignores case.
const Mount kCaseFolding = {
    "test -w /dev/fuse && /usr/bin/python3 -c 'import fusepy' || exit 77; "
    "mkdir -p -m 0755 BACK CI && { CASEFOLD_FAIL_CLOSE=FAIL /usr/bin/python3 "
    "\"$SOURCE/tests/support/casefold_fs.py\" BACK CI & } && "
    "for i in $(seq 100); do mountpoint -q CI && break; sleep 0.05; done; "
    "mountpoint -q CI || exit 77; ",
    "umount CI; wait; "};

// Yesterday's bulletins in BACK, seen through CI, where the rename onto
// A.ANS is slow; SIGTERM comes once it has begun, after the ASCII
// bulletin's rename.
const Mount kSlowRename = {
    "test -w /dev/fuse && /usr/bin/python3 -c 'import fusepy' || exit 77; "
    "mkdir -p -m 0755 BACK CI && cp A.ASC A.ANS BACK/ && "
    "{ CASEFOLD_SLOW_RENAME=A.ANS /usr/bin/python3 "
    "\"$SOURCE/tests/support/casefold_fs.py\" BACK CI & } && "
    "for i in $(seq 100); do mountpoint -q CI && break; sleep 0.05; done; "
    "mountpoint -q CI || exit 77; ",
    "umount CI; wait; ",
    "\"$0\" \"$@\" & pid=$!; "
    "for i in $(seq 500); do test -e BACK/RENAMING && break; sleep 0.01; "
    "done; kill -TERM $pid; wait $pid; status=$?; "};

// Yesterday's bulletins in BACK, seen through CI, the FUSE helper run with
// `settings` ("NAME=value ...") in its environment.
Mount through_fuse(const std::string& settings) {
  return {
      "test -w /dev/fuse && /usr/bin/python3 -c 'import fusepy' || exit "
      "77; mkdir -p -m 0755 BACK CI && cp A.ASC A.ANS BACK/ && { " +
          settings +
          " /usr/bin/python3 \"$SOURCE/tests/support/casefold_fs.py\" "
          "BACK CI & } && for i in $(seq 100); do mountpoint -q CI && "
          "break; sleep 0.05; done; mountpoint -q CI || exit 77; ",
      "umount CI; wait; "};
}

// A share that keeps no modes: every file has the one it was made with,
// here 0644, yesterday's bulletins too.
const Mount kNoModes = through_fuse(
    "umask 022; chmod 644 BACK/A.ASC BACK/A.ANS; CASEFOLD_NO_MODES=1");

// A share that makes no second names, where the rename onto A.ANS fails:
// yesterday's bulletins, mode 0640 and a day old, are saved as copies and
// must come back as they were. What A.ASC is then goes to STAT.
Mount no_links() {
  Mount mount = through_fuse(
      "chmod 640 BACK/A.ASC BACK/A.ANS; "
      "touch -d @1798070400 BACK/A.ASC BACK/A.ANS; "
      "CASEFOLD_NO_LINKS=1 CASEFOLD_FAIL_RENAME=A.ANS");
  mount.after = "stat -c '%a %Y' BACK/A.ASC > STAT; " + mount.after;
  return mount;
}
const Mount kNoLinks = no_links();

// A share that takes at most 1,000 bytes a write, and a broken one whose
// writes take nothing; a program that loops on either never ends, so it
// is given 20 seconds.
const Mount kShortWrites = through_fuse("CASEFOLD_WRITE_LIMIT=1000");
Mount writes_nothing() {
  Mount mount = through_fuse("CASEFOLD_WRITE_LIMIT=0");
  mount.run = "timeout 20 \"$0\" \"$@\"; status=$?; ";
  return mount;
}
const Mount kNoWrites = writes_nothing();

// As kSlowRename, with `signal` (its name for kill): SIGINT, which a job in
// the background of a shell ignores unless it is given back, or a power
// signal, which only a system's power daemon sends.
Mount interrupted_while_renaming(const std::string& signal) {
  Mount mount = kSlowRename;
  mount.run =
      "env --default-signal=INT \"$0\" \"$@\" & pid=$!; "
      "for i in $(seq 500); do test -e BACK/RENAMING && break; sleep 0.01; "
      "done; kill -" +
      signal + " $pid; wait $pid; status=$?; ";
  return mount;
}
const Mount kInterruptedRename = interrupted_while_renaming("INT");
const Mount kPowerSignalledRename = interrupted_while_renaming("PWR");

// SRC seen again through ALIAS.
const Mount kBind = {
    "mkdir -p -m 0755 SRC ALIAS && mount --bind SRC ALIAS || exit 77; ", ""};

// A disk of 512 KiB holding yesterday's bulletins; what it holds afterwards
// is copied to KEPT.
const Mount kSmallDisk = {
    "mkdir -p DISK KEPT && mount -t tmpfs -o size=512k,mode=0755 tmpfs DISK || "
    "exit 77; "
    "cp A.ASC A.ANS DISK/; ",
    "cp -a DISK/. KEPT/; "};

// Two fresh disks, ONE holding the list and TWO yesterday's bulletins: the
// first file made on each has the same inode number, 2. What TWO holds
// afterwards is copied to AFTER.
const Mount kTwoDisks = {
    "mkdir -p ONE TWO AFTER && "
    "mount -t tmpfs -o size=64m,mode=0755 tmpfs ONE && "
    "mount -t tmpfs -o size=64m,mode=0755 tmpfs TWO || exit 77; "
    "cp LIST ONE/ && cp A.ASC TWO/ && cp A.ANS TWO/; "
    "test \"$(stat -c %i ONE/LIST)\" = \"$(stat -c %i TWO/A.ASC)\" || exit "
    "77; ",
    "cp -a TWO/. AFTER/; "};

struct MountCase {
  const char* name;
  const Mount* mount;
  bool update;  // korvant-update rather than korvant
  std::vector<std::string> args;
  int status;
  std::string err;
  std::string folder;              // where the bulletins were named
  std::vector<std::string> files;  // what that folder holds afterwards
  bool new_pair = false;           // that folder holds the new bulletins
  bool old_pair = false;           // that folder holds the old bulletins
  // The err above comes after the large list's progress, cut off where
  // the run failed.
  bool after_progress = false;
  // What STAT holds afterwards, where the mount writes it.
  const char* stat = nullptr;
};

class MountTest : public ProgramTest,
                  public ::testing::WithParamInterface<MountCase> {};

// Runs `argv` in `folder` inside a mount namespace of its own, with
// `mount` made before and undone after.
ProgramRun run_mounted(const Mount& mount, std::vector<std::string> argv,
                       const std::string& folder) {
  std::string script = "SOURCE='" + kSource + "'; " + mount.before + mount.run +
                       mount.after + "exit $status";
  argv.insert(argv.begin(), {"unshare", "-rm", "/bin/sh", "-c", script});
  // unshare is looked up on PATH by the shell that runs it.
  argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\"", "sh"});
  return run_program(argv, folder);
}

// True when `result` says that the mount could not be made here.
bool cannot_mount(const ProgramRun& result) {
  return result.status == kCannotMount ||
         (result.status == 1 &&
          result.err.find("unshare") != std::string::npos);
}

TEST_P(MountTest, RefusesOrFailsAndLeavesNothingBehind) {
  const MountCase& c = GetParam();
  write_file(dir_.file("LIST"), large_listing().echolist);
  write_file(dir_.file("A.ASC"), kStaleAscii);
  write_file(dir_.file("A.ANS"), kStaleAnsi);
  ProgramRun result = run_mounted(
      *c.mount, c.update ? with_update(c.args) : with_program(c.args),
      dir_.path());
  if (cannot_mount(result)) {
    GTEST_SKIP() << "no mount namespace or FUSE here: " << result.err;
  }
  EXPECT_EQ(result.status, c.status);
  if (c.after_progress) {
    std::size_t cut =
        result.err.size() - std::min(result.err.size(), c.err.size());
    EXPECT_EQ(visible(result.err.substr(cut)), visible(c.err));
    EXPECT_EQ(large_listing().console.compare(0, cut, result.err, 0, cut), 0)
        << "the progress before the failure is not the list's: "
        << visible(result.err.substr(cut > 200 ? cut - 200 : 0, 200));
  } else {
    EXPECT_EQ(visible(result.err), visible(c.err));
  }
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(dir_.file(c.folder))) {
    std::string name = entry.path().filename().string();
    if (!is_output_lock(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, c.files) << "a file was left behind or lost";
  if (c.new_pair) {
    EXPECT_TRUE(file(c.folder + "/A.ASC") == large_listing().ascii);
    EXPECT_TRUE(file(c.folder + "/A.ANS") == large_listing().ansi);
  }
  if (c.stat != nullptr) {
    EXPECT_EQ(file("STAT"), c.stat);
  }
  if (c.folder == "KEPT" || c.old_pair) {
    EXPECT_TRUE(file(c.folder + "/A.ASC") == kStaleAscii)
        << "the old ASCII changed";
    EXPECT_TRUE(file(c.folder + "/A.ANS") == kStaleAnsi)
        << "the old ANSI changed";
  }
}

// A run killed between its renames in a folder that ignores case, CI, is
// finished by a next run that spells every name in another case: the
// record, the locks and the files it names are found as what they are.
TEST_F(ProgramTest, ANextRunSpeltInAnotherCaseFinishesTheNight) {
  (void)dir_.folder("BACK");
  cut_between_renames_in(dir_, "BACK/", "CI/");
  write_file(dir_.file("EMPTY"), "");
  ProgramRun result =
      run_mounted(kCaseFolding,
                  with_update({"--wait", "0", "EMPTY", "CI/a.asc", "CI/a.ans"}),
                  dir_.path());
  if (cannot_mount(result)) {
    GTEST_SKIP() << "no mount namespace or FUSE here: " << result.err;
  }
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.err,
            "korvant-update: CI/a.asc: the last update was cut off while it "
            "put its new files in place; they are all in place now\n" +
                kept("EMPTY: the new list has no entry line"));
  EXPECT_EQ(file("BACK/A.ASC"), kAsciiBulletin);
  EXPECT_EQ(file("BACK/A.ANS"), kAnsiBulletin);
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(dir_.file("BACK"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".A.ASC.lock", ".a.ans.lock",
                                             "A.ANS", "A.ASC"}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Mounts, MountTest,
    ::testing::Values(
        MountCase{"CaseFoldingNamesOneFile", &kCaseFolding, false,
                  {"LIST", "CI/new.asc", "CI/NEW.ASC"},
                  2, cannot("Open", "CI/NEW.ASC"), "BACK", {}},
        MountCase{"CaseFoldingNamesOneFileForUpdate", &kCaseFolding, true,
                  {"LIST", "CI/new.asc", "CI/NEW.ASC"},
                  2, kept("CI/NEW.ASC: is the ASCII bulletin under "
                                 "another name"),
                  "BACK", {}},
        MountCase{"CloseFails", &kCaseFolding, false, {"LIST", "CI/FAIL.ASC"},
                  3, large_listing().console + cannot("Write", "CI/FAIL.ASC"),
                  "BACK", {"FAIL.ASC"}},
        MountCase{"CloseFailsForUpdate", &kCaseFolding, true,
                  {"LIST", "CI/FAIL.ASC"},
                  3, kept("CI/FAIL.ASC: No space left on device"),
                  "BACK", {}},
        MountCase{"BindMountNamesOneFile", &kBind, false,
                  {"LIST", "SRC/n", "ALIAS/n"},
                  2, cannot("Open", "ALIAS/n"), "SRC", {}},
        MountCase{"BindMountNamesOneFileForUpdate", &kBind, true,
                  {"LIST", "SRC/n", "ALIAS/n"},
                  2, kept("ALIAS/n: is the ASCII bulletin under "
                                 "another name"),
                  "SRC", {}},
        // The interrupt waits for the renames to end, and the status says
        // the new pair is in place.
        MountCase{"TerminatedDuringTheRenames", &kSlowRename, true,
                  {"LIST", "CI/A.ASC", "CI/A.ANS"}, 0, "", "BACK",
                  {"A.ANS", "A.ASC", "RENAMING"}, true},
        MountCase{"InterruptedDuringTheRenames", &kInterruptedRename, true,
                  {"LIST", "CI/A.ASC", "CI/A.ANS"}, 0, "", "BACK",
                  {"A.ANS", "A.ASC", "RENAMING"}, true},
        MountCase{"PowerSignalDuringTheRenames", &kPowerSignalledRename, true,
                  {"LIST", "CI/A.ASC", "CI/A.ANS"}, 0, "", "BACK",
                  {"A.ANS", "A.ASC", "RENAMING"}, true},
        // A mode that cannot be set but is there already is no failure.
        MountCase{"ModesCannotBeSetForUpdate", &kNoModes, true,
                  {"LIST", "CI/A.ASC", "CI/A.ANS"},
                  0, "", "BACK", {"A.ANS", "A.ASC"}, true},
        // Every byte arrives, in order, however short the writes.
        MountCase{"ShortWrites", &kShortWrites, false,
                  {"LIST", "CI/A.ASC", "CI/A.ANS"},
                  0, large_listing().console + kThankYou, "BACK",
                  {"A.ANS", "A.ASC"},
                  true},
        MountCase{"ShortWritesForUpdate", &kShortWrites, true,
                  {"LIST", "CI/A.ASC", "CI/A.ANS"},
                  0, "", "BACK", {"A.ANS", "A.ASC"}, true},
        // A write that takes nothing is a failure of that file.
        MountCase{"WritesTakeNothing", &kNoWrites, false,
                  {"LIST", "CI/A.ASC", "CI/A.ANS"},
                  3, cannot("Write", "CI/A.ASC") + cannot("Write", "CI/A.ANS"),
                  "BACK", {"A.ANS", "A.ASC"},
                  false, false, true},
        MountCase{"WritesTakeNothingForUpdate", &kNoWrites, true,
                  {"LIST", "CI/A.ASC", "CI/A.ANS"},
                  3, kept("CI/.A.ASC.commit: " + system_error_text(EIO)),
                  "BACK", {"A.ANS", "A.ASC"}, false, true},
        MountCase{"CopiesComeBackAsTheyWere", &kNoLinks, true,
                  {"LIST", "CI/A.ASC", "CI/A.ANS"},
                  3, kept("CI/A.ANS: " + system_error_text(EIO)),
                  "BACK", {"A.ANS", "A.ASC"}, false, true,
                  false, "640 1798070400\n"},
        // A file is its device and its inode: the list and the bulletin
        // share only the inode's number.
        MountCase{"OneInodeOnTwoDisks", &kTwoDisks, false,
                  {"ONE/LIST", "TWO/A.ASC", "TWO/A.ANS"},
                  0, large_listing().console + kThankYou, "AFTER",
                  {"A.ANS", "A.ASC"}, true},
        MountCase{"OneInodeOnTwoDisksForUpdate", &kTwoDisks, true,
                  {"ONE/LIST", "TWO/A.ASC", "TWO/A.ANS"},
                  0, "", "AFTER", {"A.ANS", "A.ASC"}, true},
        MountCase{"SmallDiskFillsUp", &kSmallDisk, true,
                  {"LIST", "DISK/A.ASC", "DISK/A.ANS"},
                  3, kept("DISK/A.ASC: No space left on device"),
                  "KEPT", {"A.ANS", "A.ASC"}}),
    CaseName());
// clang-format on

}  // namespace
}  // namespace korvant
#endif  // __linux__
