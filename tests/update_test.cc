// Runs korvant-update as a nightly job would: good nights, broken lists,
// refused names, full disks, a second update and interruptions. Each case
// checks the status, the one line on standard error, both bulletins, and
// that no temporary file is left behind.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#endif

#ifdef _WIN32
#include <windows.h>
#endif

#include "bulletin/dos_text_writer.h"
#include "io/files.h"
#include "support/bytes.h"
#include "support/case_name.h"
#include "support/cp437_glyphs.h"
#include "support/listings.h"
#include "support/program_fixture.h"

namespace korvant {
namespace {

using namespace korvant::test;

#ifndef _WIN32
// True for a new ASCII bulletin A.ASC being written: one that no record
// names, for a run of one file, or one that it does, for more.
bool is_new_ascii(const std::string& name) {
  return name.rfind(".A.ASC.new-", 0) == 0 || name.rfind(".A.ASC.rec-", 0) == 0;
}
#endif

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
  kUser1,               // SIGUSR1, likewise
  kAlarm,               // SIGALRM, likewise
  kStopAndContinue,     // SIGTSTP, then SIGCONT, then the small list fed
  kUmask077,            // under umask 077, as a root cron job may run
  kUmask000,            // under umask 000
  kLocksUnsupported,    // on a file system without locks (flock fails with
                        // EOPNOTSUPP)
  kLocksFail,           // where a lock fails for its own reason (ENOLCK)
  kFileSizeLimit,       // under ulimit -f 16: 8 KiB at most
  kAsBoardUser,         // as the board's user (nobody), by root
  kAsBoardUserInGroup,  // likewise, with the group kBoardGroup among its
                        // groups
  kTimeLimited,         // killed after 30 s: a run that would wait for
                        // ever fails instead of holding the tests
  kRootThenBoardUser,   // in the board's user's folder: by root first,
                        // who must refuse it and touch nothing, then as
                        // that user, who owns the bulletins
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

// `text` with each $DIR the scratch folder `dir`: a line that names a
// folder from the root.
std::string in_folder(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("$DIR"); at != std::string::npos;
       at = text.find("$DIR", at + dir.size())) {
    text.replace(at, 4, dir);
  }
  return text;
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
  // What else must hold afterwards: links, modes, owners, times.
  std::function<void(const ScratchDir&)> check = nullptr;
  bool needs_root = false;        // the set-up gives files to another user
  bool (*available)() = nullptr;  // whether the system can show the case
};

// The system's words for the errors that the cases meet.
#ifdef _WIN32
const std::string kNoSuchFile = system_error_text(ERROR_FILE_NOT_FOUND);
const std::string kNoSuchFolder = system_error_text(ERROR_PATH_NOT_FOUND);
const std::string kIsAFolder = system_error_text(ERROR_ACCESS_DENIED);
#else
const std::string kNoSuchFile = system_error_text(ENOENT);
const std::string kNoSuchFolder = system_error_text(ENOENT);
const std::string kIsAFolder = system_error_text(EISDIR);
#endif

#ifndef _WIN32
// The head of a list whose entries make more than a batch of each
// bulletin, its end still to come.
std::string list_head() {
  std::string head = "Echolist\r\nE##/\r\n";
  while (head.size() < DosTextWriter::kBatchSize * 3 / 2) {
    head += kEntry + "\r\n";
  }
  return head;
}
#endif

// The usage, as the golden help begins: every line up to the one that
// names --help.
std::string usage_of_golden_help() {
  std::string help =
      read_file(kSource + "/tests/golden/korvant-update-help.txt");
  return help.substr(0, help.find("       korvant-update --help"));
}
const std::string kUsageLine = usage_of_golden_help();

// The start of a shell command that runs a program under strace. The leak
// check of a sanitizer build cannot run under a tracer, and is left out.
const std::string kTraced =
    "exec env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
    "strace -f -qq ";

const std::vector<std::string> kPair = {"A.ANS", "A.ASC", "LIST"};
// The folder of a run refused before it made anything.
const std::vector<std::string> kOldPair = {"A.ANS", "A.ASC", "LIST"};

class UpdateTest : public ProgramTest,
                   public ::testing::WithParamInterface<UpdateCase> {
 protected:
  // What a file must hold when the case says it `holds`: its old bytes,
  // the new bulletin, or the others'; nothing when it must be missing.
  static ExpectedFile held_as(Holds holds, const std::string& old_bytes,
                              const std::string& new_bytes,
                              const std::string& others_bytes) {
    const std::pair<Holds, ExpectedFile> kHolds[] = {
        {Holds::kNothing, {std::nullopt, "missing"}},
        {Holds::kOld, {old_bytes, "the old bulletin, untouched"}},
        {Holds::kNew, {new_bytes, "the new bulletin"}},
        {Holds::kOthers, {others_bytes, "the other update's bulletin"}},
    };
    return expected_as(holds, kHolds);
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
      case Start::kUser1:
        return interrupt(args, SIGUSR1);
      case Start::kAlarm:
        return interrupt(args, SIGALRM);
      case Start::kStopAndContinue:
        return stop_and_continue(args);
      case Start::kUmask077:
        return run_in_shell("umask 077; exec \"$0\" \"$@\"", args, true);
      case Start::kUmask000:
        return run_in_shell("umask 000; exec \"$0\" \"$@\"", args, true);
      case Start::kLocksUnsupported:
        return with_failing_locks("EOPNOTSUPP", args);
      case Start::kLocksFail:
        return with_failing_locks("ENOLCK", args);
      case Start::kAsBoardUserInGroup:
        return as_board_user(args, "--groups=4242");
      case Start::kTimeLimited:
        return run_in_shell("exec timeout -s KILL 30 \"$0\" \"$@\"", args,
                            true);
      case Start::kFileSizeLimit:
        return run_in_shell("ulimit -f 16; exec \"$0\" \"$@\"", args, true);
      case Start::kAsBoardUser:
        return as_board_user(args);
      case Start::kRootThenBoardUser: {
        give_to_board_user();
        std::vector<std::string> before = files();
        ProgramRun root =
            run_in_shell("umask 077; exec \"$0\" \"$@\"", args, true);
        EXPECT_EQ(root.status, 2);
        EXPECT_EQ(visible(root.err),
                  visible(kept(dir_.path() +
                               ": can be written by user 65534, and "
                               "korvant-update works only in folders that no "
                               "one but root and its own user can write: run "
                               "it as that user, or let no one else write "
                               "the folder")));
        EXPECT_EQ(files(), before) << "the root run made or removed a file";
        return as_board_user(args);
      }
#endif
      default:
        ADD_FAILURE() << "not available on this system";
        return ProgramRun{};
    }
  }

#ifndef _WIN32
  // Gives the test's folder to the user nobody, as a board's folder
  // belongs to the board's user.
  void give_to_board_user() {
    ASSERT_EQ(::chown(dir_.path().c_str(), 65534, 65534), 0);
  }

  // Runs the update as the user nobody, in a folder of its own. The
  // program runs from a copy in a folder of its own that anyone may
  // enter: the build tree may lie where the board's user cannot reach it
  // (root's home, a umask of 077), and so may the files the test made.
  ProgramRun as_board_user(const std::vector<std::string>& args,
                           const std::string& groups = "--clear-groups") {
    give_to_board_user();
    // The list as a download leaves it for the board, whatever the umask
    // of the tests.
    fs::permissions(dir_.file("LIST"),
                    fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add);
    std::string copy = programs_.file("korvant-update");
    if (!fs::exists(copy)) {
      fs::copy_file(kUpdateBinary, copy);
      fs::permissions(programs_.path(),
                      fs::perms::owner_all | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read |
                          fs::perms::others_exec);
      fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    }
    std::vector<std::string> argv = {
        "/bin/sh", "-c",
        "exec setpriv --reuid=65534 --regid=65534 " + groups +
            " \"$0\" \"$@\""};
    for (const std::string& word : program_command(copy)) argv.push_back(word);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir_.path());
  }

  // True when every folder above `path` lets others through.
  static bool others_can_enter(const std::string& path) {
    for (fs::path folder = fs::path(path).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
      if ((fs::status(folder).permissions() & fs::perms::others_exec) ==
          fs::perms::none) {
        return false;
      }
      if (folder == folder.root_path()) break;
    }
    return true;
  }

  ScratchDir programs_;

  // Runs the update with every lock it takes failing with `error`, as
  // strace makes the system call fail.
  ProgramRun with_failing_locks(const std::string& error,
                                const std::vector<std::string>& args) {
    return run_in_shell(kTraced +
                            "-o /dev/null -e trace=flock -e "
                            "inject=flock:error=" +
                            error + " \"$0\" \"$@\"",
                        args, true);
  }

  // True once a temporary file of the update stands beside A.ASC.
  bool staged() const {
    for (const std::string& name : files()) {
      if (is_new_ascii(name)) return true;
    }
    return false;
  }

  bool wait_until_staged() const {
    for (int i = 0; i < 1000 && !staged(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return staged();
  }

  // Waits until the update holds the lock, and a little more: it then
  // waits on its list.
  bool wait_until_locked() const {
    for (int i = 0; i < 1000 && !file_bytes(dir_.file(".A.ASC.lock")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return file_bytes(dir_.file(".A.ASC.lock")).has_value();
  }

  // The other update converts the small list, which it reads from a pipe
  // that it gets only once this one has started. With `waits`, this one
  // runs in the background until the other has ended.
  ProgramRun beside_held_update(const std::vector<std::string>& args,
                                bool waits) {
    return beside_another(
        with_update({"/dev/stdin", "A.ASC", "A.ANS"}), kEcholist,
        locked_ready(), [&](const std::function<void()>& release) {
          if (!waits) return run_update(args);
          LiveProgram waiting(with_update(args), dir_.path(), false);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          release();
          return waiting.finish();
        });
  }

  // A Ready for the moment the update has made its temporary files: it
  // makes one once the bytes it converts differ from the old file's, so
  // it is fed the head of a list long enough for a first batch of each
  // bulletin, and waits for the rest.
  ProgramTest::Ready staged_ready() const {
    return [this](LiveProgram& program) {
      program.feed(list_head());
      return wait_until_staged();
    };
  }

  // A Ready for the moment the update holds the lock and waits on its list.
  ProgramTest::Ready locked_ready() const {
    return [this](LiveProgram&) { return wait_until_locked(); };
  }

  // Stopped and continued with its temporary files made, without a
  // terminal, the update goes on to its end.
  ProgramRun stop_and_continue(const std::vector<std::string>& args) {
    LiveProgram program(with_update(args), dir_.path(), false);
    EXPECT_TRUE(wait_until_locked());
    program.send(SIGTSTP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    program.send(SIGCONT);
    program.feed(kEcholist);
    return program.finish();
  }

  // The signal lands while the update waits on the held pipe, with its
  // temporary files made.
  ProgramRun interrupt(const std::vector<std::string>& args, int signal) {
    return ProgramTest::interrupt(with_update(args), signal, false,
                                  staged_ready());
  }
#endif
};

TEST_P(UpdateTest, KeepsTheOldPairUnlessTheNewOneIsWhole) {
  const UpdateCase& c = GetParam();
#ifndef _WIN32
  if (c.needs_root && ::geteuid() != 0) {
    GTEST_SKIP() << "only root can give the bulletins to another user";
  }
#endif
  if (c.available != nullptr && !c.available()) {
    GTEST_SKIP() << "this system cannot show the case";
  }
#ifndef _WIN32
  bool board_user = c.start == Start::kAsBoardUser ||
                    c.start == Start::kAsBoardUserInGroup ||
                    c.start == Start::kRootThenBoardUser;
  if (board_user && !others_can_enter(dir_.path())) {
    GTEST_SKIP() << "the board's user cannot enter the folders above "
                 << dir_.path() << " (TMPDIR)";
  }
#endif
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
  EXPECT_EQ(visible(result.err), visible(in_folder(c.err, dir_.path())));
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(file("LIST") == fresh.echolist) << "the echolist was touched";
  expect_file("A.ASC",
              held_as(c.ascii, old_ascii, fresh.ascii, kAsciiBulletin));
  expect_file("A.ANS", held_as(c.ansi, old_ansi, fresh.ansi, kAnsiBulletin));
  EXPECT_EQ(files(), c.files) << "a temporary file was left behind";
  if (c.check) c.check(dir_);
}

void make_subdirectory(const ScratchDir& dir) {
  old_stale_pair(dir);
  (void)dir.folder("SUB");
}

Listing small() { return small_listing(); }
Listing large() { return large_listing(); }
// The small fixture's body three times: 6 entries.
Listing cut_off() { return repeated_listing(3); }
// Exactly half the entries of the large list.
Listing half() { return repeated_listing(5000); }
Listing empty() { return Listing{}; }
// The fixture without its last line's CR LF and the 0x1A: a download that
// stopped inside a line.
Listing cut_mid_line() {
  return Listing{kEcholist.substr(0, kEcholist.size() - 3), "", "", ""};
}
// The fixture with every CR LF a CR alone, as an old Macintosh writes it.
Listing cr_alone() {
  std::string list = kEcholist;
  list.erase(std::remove(list.begin(), list.end(), '\n'), list.end());
  return Listing{list, "", "", ""};
}
// The same, with a first line that starts with spaces, as the sample's
// does: the reason does not hang on the first bytes.
Listing cr_alone_after_spaces() {
  Listing list = cr_alone();
  list.echolist = "   GT NETWORK ECHOLIST\r" + list.echolist;
  return list;
}
Listing html() {
  return Listing{"<html><body>502 Bad Gateway</body></html>\r\n", "", "", ""};
}

#ifndef _WIN32
constexpr uid_t kBoardUser = 65534;  // nobody, standing in for bbs

// The earlier night's bulletins, the board user's, readable by the group.
void board_users_pair(const ScratchDir& dir) {
  old_stale_pair(dir);
  for (const char* name : {"A.ASC", "A.ANS"}) {
    ASSERT_EQ(::chown(dir.file(name).c_str(), kBoardUser, kBoardUser), 0);
    ASSERT_EQ(::chmod(dir.file(name).c_str(), 0664), 0);
  }
}

void with_mode(const ScratchDir& dir, const char* name, mode_t mode) {
  ASSERT_EQ(::chmod(dir.file(name).c_str(), mode), 0);
}

struct stat status_of(const ScratchDir& dir, const char* name) {
  struct stat info {};
  EXPECT_EQ(::lstat(dir.file(name).c_str(), &info), 0) << name;
  return info;
}

// The board's text folder TEXT holds the ASCII bulletin; A.ASC links to it.
void linked_into_text_folder(const ScratchDir& dir, bool dangling) {
  old_stale_pair(dir);
  (void)dir.folder("TEXT");
  if (dangling) {
    fs::remove(dir.file("A.ASC"));
  } else {
    fs::rename(dir.file("A.ASC"), dir.file("TEXT/A.ASC"));
  }
  fs::create_symlink("TEXT/A.ASC", dir.file("A.ASC"));
}

// One lock for each file, whichever way the run and the record spell it.
void expect_one_lock_a_file(const ScratchDir& dir) {
  std::vector<std::string> locks;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (is_output_lock(name)) locks.push_back(name);
  }
  std::sort(locks.begin(), locks.end());
  EXPECT_EQ(locks, (std::vector<std::string>{".A.ANS.lock", ".A.ASC.lock"}));
}

void expect_linked_into_text_folder(const ScratchDir& dir) {
  EXPECT_TRUE(fs::is_symlink(dir.file("A.ASC"))) << "the link was replaced";
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file("TEXT/A.ASC"))));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.file("TEXT"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".A.ASC.lock", "A.ASC"}));
}

// What a run killed while it wrote its page leaves: the page's new file,
// named in the record, which the next run, asked for no page, must find.
void cut_while_writing_a_page(const ScratchDir& dir) {
  old_stale_pair(dir);
  write_file(dir.file(".A.HTM.rec-ghijkl"), "<html");
  write_file(
      dir.file(".A.ASC.commit"),
      record_lines(
          {{"new", dir.file("A.ASC"), dir.file(".A.ASC.rec-abcdef")},
           {"added", dir.file("A.HTM"), dir.file(".A.HTM.rec-ghijkl")}}));
}

// 249 and 255 bytes: the longest names a folder takes, with and without
// room for the hidden lock's "." and ".lock".
const std::string kLongAscii(249, 'a');
const std::string kLongAnsi(255, 'n');

// Yesterday's bulletins were made of this very list, on 1 January 2001.
constexpr std::time_t kYesterday = 978307200;
void same_pair_as_new(const ScratchDir& dir) {
  write_file(dir.file("A.ASC"), kAsciiBulletin);
  write_file(dir.file("A.ANS"), kAnsiBulletin);
  for (const char* name : {"A.ASC", "A.ANS"}) {
    struct utimbuf times {
      kYesterday, kYesterday
    };
    ASSERT_EQ(::utime(dir.file(name).c_str(), &times), 0);
  }
}

// What the board's user, nobody, plants for a run as root: files, links
// and folders of his own.
void plant(const ScratchDir& dir, const std::string& name,
           const std::string& bytes) {
  write_file(dir.file(name), bytes);
  ASSERT_EQ(::chown(dir.file(name).c_str(), kBoardUser, kBoardUser), 0);
}
void plant_link(const ScratchDir& dir, const std::string& name,
                const std::string& target) {
  fs::create_symlink(target, dir.file(name));
  ASSERT_EQ(::lchown(dir.file(name).c_str(), kBoardUser, kBoardUser), 0);
}
void plant_folder(const ScratchDir& dir, const std::string& name) {
  (void)dir.folder(name);
  ASSERT_EQ(::chown(dir.file(name).c_str(), kBoardUser, kBoardUser), 0);
}
void give_folder(const ScratchDir& dir) {
  ASSERT_EQ(::chown(dir.path().c_str(), kBoardUser, kBoardUser), 0);
}

// A file of root's that only root may read, in the scratch folder.
const std::string kSecret = "Echolist\r\nE##/\r\n" + kEntry + "\r\n";
void root_only_secret(const ScratchDir& dir) {
  write_file(dir.file("SECRET"), kSecret);
  ASSERT_EQ(::chmod(dir.file("SECRET").c_str(), 0600), 0);
}

// A record's line as the record keeps it: its word and, for a file, its
// target and its name.
std::string record_line(const std::string& word, const std::string& target,
                        const std::string& file) {
  if (target.empty()) return record_lines({{word}});
  return record_lines({{word, target, file}});
}

// Yesterday's pair, and a record by the board's user that would move his
// own file over root's secret: a commit of well-formed lines.
void forged_record_of_the_board_user(const ScratchDir& dir) {
  old_stale_pair(dir);
  root_only_secret(dir);
  plant(dir, ".SECRET.rec-abcdef", "mine now");
  plant(dir, ".A.ASC.commit",
        record_line("new", dir.file("SECRET"), dir.file(".SECRET.rec-abcdef")) +
            record_line("commit", "", ""));
}

void expect_secret_kept(const ScratchDir& dir) {
  EXPECT_TRUE(read_file(dir.file("SECRET")) == kSecret);
  struct stat info = status_of(dir, "SECRET");
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A run killed once its record named its second new file, which spelt the
// folder through the link LINK and "./": the next run spells it plainly.
void cut_off_through_a_link(const ScratchDir& dir) {
  old_stale_pair(dir);
  fs::create_directory_symlink(".", dir.file("LINK"));
  const std::string folder = dir.file("LINK/./");
  write_file(dir.file(".A.ASC.rec-aaaaaa"), "cut");
  write_file(dir.file(".A.ANS.rec-bbbbbb"), "cut");
  write_file(
      dir.file(".A.ASC.commit"),
      record_line("new", folder + "A.ASC", folder + ".A.ASC.rec-aaaaaa") +
          record_line("new", folder + "A.ANS", folder + ".A.ANS.rec-bbbbbb"));
}

// A run killed once its record named its second new file, which spelt the
// folder plainly; the next run spells it through the link LINK and "./".
void cut_off_plainly(const ScratchDir& dir) {
  old_stale_pair(dir);
  fs::create_directory_symlink(".", dir.file("LINK"));
  write_file(dir.file(".A.ASC.rec-aaaaaa"), "cut");
  write_file(dir.file(".A.ANS.rec-bbbbbb"), "cut");
  write_file(
      dir.file(".A.ASC.commit"),
      record_line("new", dir.file("A.ASC"), dir.file(".A.ASC.rec-aaaaaa")) +
          record_line("new", dir.file("A.ANS"), dir.file(".A.ANS.rec-bbbbbb")));
}

// Root's own record, naming a file that is no hidden file of the update,
// without a decision: the file would be removed as a leftover.
void record_naming_another_file(const ScratchDir& dir) {
  old_stale_pair(dir);
  write_file(dir.file("KEEP"), "kept");
  write_file(dir.file(".A.ASC.commit"),
             record_line("new", dir.file("A.ANS"), dir.file("KEEP\x1b[2J")) +
                 record_line("new", dir.file("A.ANS"), dir.file("KEEP")));
}

// A group that the board's user is given for the run.
constexpr gid_t kBoardGroup = 4242;

// Whether strace can run a program here and make its calls fail.
bool can_trace() {
  static const bool traces =
      run_program({"/bin/sh", "-c", "strace -f -qq -o /dev/null true"}, "/")
          .status == 0;
  return traces;
}

// Yesterday's pair, with `owner`, `group` and `mode`.
void pair_owned_by(const ScratchDir& dir, uid_t owner, gid_t group,
                   mode_t mode) {
  old_stale_pair(dir);
  for (const char* name : {"A.ASC", "A.ANS"}) {
    ASSERT_EQ(::chown(dir.file(name).c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(dir.file(name).c_str(), mode), 0);
  }
}

void expect_pair_owned_by(const ScratchDir& dir, uid_t owner, gid_t group,
                          mode_t mode) {
  for (const char* name : {"A.ASC", "A.ANS"}) {
    struct stat info = status_of(dir, name);
    EXPECT_EQ(info.st_mode & 07777, mode) << name;
    EXPECT_EQ(info.st_uid, owner) << name;
    EXPECT_EQ(info.st_gid, group) << name;
  }
}

// SUB/A.ASC links to `target`, which holds yesterday's ASCII bulletin.
void linked_from_folder(const ScratchDir& dir, const std::string& target,
                        const std::string& file) {
  old_stale_pair(dir);
  (void)dir.folder("SUB");
  write_file(file, kStaleAscii);
  fs::create_symlink(target, dir.file("SUB/A.ASC"));
}

// Where a link from SUB points: the file in SUB, named relatively, and
// with a target longer than the first buffer that reads it.
const std::string kLongTarget = [] {
  std::string target;
  for (int i = 0; i < 150; ++i) target += "./";
  return target + "real.asc";
}();

void expect_real_file_replaced(const ScratchDir& dir) {
  EXPECT_TRUE(fs::is_symlink(dir.file("SUB/A.ASC"))) << "the link was replaced";
  EXPECT_TRUE(read_file(dir.file("SUB/real.asc")) == kAsciiBulletin);
  EXPECT_FALSE(fs::exists(dir.file("real.asc"))) << "the link was followed "
                                                    "from the wrong folder";
}

// The same size as yesterday's bulletins, with one byte changed.
void same_size_other_bytes(const ScratchDir& dir) {
  std::string ascii = kAsciiBulletin;
  std::string ansi = kAnsiBulletin;
  ascii[ascii.size() - 3] = '=';
  ansi[ansi.size() / 2] ^= 1;
  write_file(dir.file("A.ASC"), ascii);
  write_file(dir.file("A.ANS"), ansi);
}

// Yesterday's pair and the UTF-8 files and the page.
void pair_and_extras(const ScratchDir& dir) {
  old_stale_pair(dir);
  for (const char* name : {"A.U8", "A.UAN"}) write_file(dir.file(name), name);
}

bool protects_hard_links() {
  return read_file("/proc/sys/fs/protected_hardlinks") == "1\n";
}
#endif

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
      // The ANSI bulletin already holds what the cut-off list makes (another
      // job wrote it): the ASCII bulletin, which differs, is still counted.
      UpdateCase{"CutOffListBesideItsOwnAnsi",
                 [](const ScratchDir& dir) {
                   write_file(dir.file("A.ASC"), large_listing().ascii);
                   write_file(dir.file("A.ANS"), cut_off().ansi);
                 }, cut_off, {"LIST", "A.ASC", "A.ANS"},
                 4, kept("LIST: the new list has 6 entry lines, fewer than "
                         "half of the 20000 in A.ASC"),
                 Holds::kOld, Holds::kNew, kPair},
      UpdateCase{"ListCutMidLine", old_stale_pair, cut_mid_line,
                 {"LIST", "A.ASC", "A.ANS"},
                 4, kept("LIST: the new list's last line has no end"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"ListOfCrAlone", old_stale_pair, cr_alone,
                 {"LIST", "A.ASC", "A.ANS"},
                 4, kept("LIST: the new list's lines end in CR alone, with "
                         "no LF"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"ListOfCrAloneAfterSpaces", old_stale_pair,
                 cr_alone_after_spaces, {"LIST", "A.ASC", "A.ANS"},
                 4, kept("LIST: the new list's lines end in CR alone, with "
                         "no LF"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"CutOffListForced", old_large_pair, cut_off,
                 {"--force", "LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair},
      UpdateCase{"HalfTheEntriesIsEnough", old_large_pair, half,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair},
      // Refusals come before anything is made, the lock included.
      UpdateCase{"MissingList", old_stale_pair, small,
                 {"MISSING", "A.ASC", "A.ANS"},
                 2, kept("MISSING: " + kNoSuchFile),
                 Holds::kOld, Holds::kOld, kOldPair},
      UpdateCase{"AsciiIsTheList", nullptr, small,
                 {"LIST", "LIST", "A.ANS"},
                 2, kept("LIST: is the echolist itself"),
                 Holds::kNothing, Holds::kNothing, {"LIST"}},
      UpdateCase{"AnsiIsTheList", old_stale_pair, small,
                 {"LIST", "A.ASC", "LIST"},
                 2, kept("LIST: is the echolist itself"),
                 Holds::kOld, Holds::kOld, kOldPair},
      UpdateCase{"AnsiIsTheAscii", old_stale_pair, small,
                 {"LIST", "A.ASC", "./A.ASC"},
                 2, kept("./A.ASC: is the ASCII bulletin under another name"),
                 Holds::kOld, Holds::kOld, kOldPair},
      // The folder is named before anything is made, not the first file
      // that the run would make there; Windows can tell only then.
#ifdef _WIN32
      UpdateCase{"AsciiFolderMissing", old_stale_pair, small,
                 {"LIST", "NO/A.ASC", "A.ANS"},
                 2, kept("NO/.A.ASC.lock: " + kNoSuchFolder),
                 Holds::kOld, Holds::kOld, {"A.ANS", "A.ASC", "LIST"}},
      UpdateCase{"AnsiFolderMissing", old_stale_pair, small,
                 {"LIST", "A.ASC", "NO/A.ANS"},
                 2, kept("NO/.A.ANS.lock: " + kNoSuchFolder),
                 Holds::kOld, Holds::kOld, kPair},
#else
      UpdateCase{"AsciiFolderMissing", old_stale_pair, small,
                 {"LIST", "NO/A.ASC", "A.ANS"},
                 2, kept("NO: " + kNoSuchFolder),
                 Holds::kOld, Holds::kOld, kOldPair},
      UpdateCase{"AnsiFolderMissing", old_stale_pair, small,
                 {"LIST", "A.ASC", "NO/A.ANS"},
                 2, kept("NO: " + kNoSuchFolder),
                 Holds::kOld, Holds::kOld, kOldPair},
      UpdateCase{"FolderThatCannotBeWrittenIsNamed",
                 [](const ScratchDir& dir) {
                   board_users_pair(dir);
                   plant_folder(dir, "RO");
                   write_file(dir.file("RO/A.ANS"), kStaleAnsi);
                   ASSERT_EQ(::chmod(dir.file("RO/A.ANS").c_str(), 0666), 0);
                   ASSERT_EQ(::chmod(dir.file("RO").c_str(), 0555), 0);
                 }, small, {"LIST", "A.ASC", "RO/A.ANS"},
                 2, kept("RO: " + system_error_text(EACCES)),
                 Holds::kOld, Holds::kOld, {"A.ANS", "A.ASC", "LIST", "RO"},
                 Start::kAsBoardUser,
                 nullptr, true},
#endif
      // A folder opens on POSIX systems; it is refused with its own
      // reason, never with that of an error that did not happen.
      UpdateCase{"EcholistIsAFolder", make_subdirectory, small,
                 {"SUB", "A.ASC", "A.ANS"},
                 2, kept("SUB: is a folder; korvant-update reads its list "
                         "from a regular file, or from its standard input"),
                 Holds::kOld, Holds::kOld,
                 {"A.ANS", "A.ASC", "LIST", "SUB"}},
      UpdateCase{"AnsiIsAFolder", make_subdirectory, small,
                 {"LIST", "A.ASC", "SUB"},
                 2, kept("SUB: is a folder"),
                 Holds::kOld, Holds::kOld,
                 {"A.ANS", "A.ASC", "LIST", "SUB"}},
      // The same transaction takes the UTF-8 bulletins and the page.
      UpdateCase{"WithUtf8AndPage", old_stale_pair, small,
                 {"--utf8", "A.U8", "--utf8-ansi=A.UAN", "--html", "A.HTM",
                  "--html-fragment=A.FRG", "LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew,
                 {"A.ANS", "A.ASC", "A.FRG", "A.HTM", "A.U8",
                  "A.UAN", "LIST"}, Start::kArguments,
                 [](const ScratchDir& dir) {
                   EXPECT_TRUE(read_file(dir.file("A.U8")) ==
                               in_utf8(kAsciiBulletin));
                   EXPECT_TRUE(read_file(dir.file("A.UAN")) ==
                               in_utf8(kAnsiBulletin));
                   std::string page = read_file(dir.file("A.HTM"));
                   EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
                   EXPECT_NE(page.find("GT NETWORK ANNOUNCEMENTS"),
                             std::string::npos);
                   std::string fragment = read_file(dir.file("A.FRG"));
                   EXPECT_EQ(fragment.rfind("<!--", 0), 0u);
                   std::size_t pre = fragment.find("<pre>");
                   EXPECT_NE(pre, std::string::npos);
                   EXPECT_NE(page.find(fragment.substr(pre)),
                             std::string::npos);
                 }},
      UpdateCase{"PageIsAFolder", make_subdirectory, small,
                 {"--html=SUB", "LIST", "A.ASC", "A.ANS"},
                 2, kept("SUB: is a folder"),
                 Holds::kOld, Holds::kOld,
                 {"A.ANS", "A.ASC", "LIST", "SUB"}},
      UpdateCase{"PageWithoutAFile", nullptr, small,
                 {"LIST", "A.ASC", "--html"},
                 1, "korvant-update: --html needs a file\n" + kUsageLine,
                 Holds::kNothing, Holds::kNothing, {"LIST"}},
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
      UpdateCase{"ShortUnknownOption", nullptr, small,
                 {"-x", "LIST", "A.ASC"},
                 1, "korvant-update: unknown option -x\n" + kUsageLine,
                 Holds::kNothing, Holds::kNothing, {"LIST"}},
      // A check ends as the run would, and makes, changes and locks
      // nothing, leftovers of a crash included.
      UpdateCase{"CheckChangesNothing",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   write_file(dir.file(".A.ASC.new-abcdef"), "cut");
                 }, small, {"--check", "LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kOld, Holds::kOld,
                 {".A.ASC.new-abcdef", "A.ANS", "A.ASC", "LIST"}},
      UpdateCase{"CheckTellsOfAnEmptyList", old_stale_pair, empty,
                 {"--check", "--html", "P.HTM", "LIST", "A.ASC", "A.ANS"}, 4,
                 kept("LIST: the new list has no entry line"),
                 Holds::kOld, Holds::kOld, kOldPair},
      UpdateCase{"CheckTellsOfACutOffList", old_large_pair, cut_off,
                 {"--check", "LIST", "A.ASC", "A.ANS"},
                 4, kept("LIST: the new list has 6 entry lines, fewer than "
                         "half of the 20000 in A.ASC"),
                 Holds::kOld, Holds::kOld, kOldPair},
      UpdateCase{"CheckForcedPassesACutOffList", old_large_pair, cut_off,
                 {"--check", "--force", "LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kOld, Holds::kOld, kOldPair},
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
      UpdateCase{"StoppedAndContinued", old_stale_pair, small,
                 {"/dev/stdin", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kStopAndContinue},
      UpdateCase{"Interrupted", old_stale_pair, small,
                 {"/dev/stdin", "A.ASC", "A.ANS"}, 128 + SIGINT, "",
                 Holds::kOld, Holds::kOld, kPair, Start::kInterrupt},
      UpdateCase{"Terminated", old_stale_pair, small,
                 {"/dev/stdin", "A.ASC", "A.ANS"}, 128 + SIGTERM, "",
                 Holds::kOld, Holds::kOld, kPair, Start::kTermination},
      UpdateCase{"HungUp", old_stale_pair, small,
                 {"/dev/stdin", "A.ASC", "A.ANS"}, 128 + SIGHUP, "",
                 Holds::kOld, Holds::kOld, kPair, Start::kHangup},
      UpdateCase{"WaitsForeverWhenAsked", old_stale_pair, large,
                 {"--wait", "99999999999999999999", "LIST", "A.ASC", "A.ANS"},
                 0, "", Holds::kNew, Holds::kNew, kPair,
                 Start::kAfterAnotherUpdate},
      UpdateCase{"User1Signal", old_stale_pair, small,
                 {"/dev/stdin", "A.ASC", "A.ANS"}, 128 + SIGUSR1, "",
                 Holds::kOld, Holds::kOld, kPair, Start::kUser1},
      UpdateCase{"AlarmSignal", old_stale_pair, small,
                 {"/dev/stdin", "A.ASC", "A.ANS"}, 128 + SIGALRM, "",
                 Holds::kOld, Holds::kOld, kPair, Start::kAlarm},
      // A device or a FIFO is refused before anything is made, and never
      // opened. As nobody, no broken build could replace /dev/null.
      UpdateCase{"DeviceIsRefused", old_stale_pair, small,
                 {"LIST", "/dev/null", "A.ANS"},
                 2, kept("/dev/null: is a device; korvant-update replaces "
                         "regular files only, and korvant writes to a device"),
                 Holds::kOld, Holds::kOld, kOldPair, Start::kAsBoardUser,
                 [](const ScratchDir&) {
                   EXPECT_FALSE(fs::exists("/dev/.null.lock"));
                   EXPECT_TRUE(fs::is_character_file("/dev/null"));
                 }, true},
      UpdateCase{"FifoIsRefused",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   ASSERT_EQ(::mkfifo(dir.file("F").c_str(), 0644), 0);
                 }, small, {"LIST", "F", "A.ANS"},
                 2, kept("F: is a FIFO; korvant-update replaces regular "
                         "files only"),
                 Holds::kOld, Holds::kOld, {"A.ANS", "A.ASC", "F", "LIST"}},
      UpdateCase{"LinkStaysALink",
                 [](const ScratchDir& dir) {
                   linked_into_text_folder(dir, false);
                 }, small, {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, {"A.ANS", "A.ASC", "LIST", "TEXT"},
                 Start::kArguments, expect_linked_into_text_folder},
      UpdateCase{"DanglingLinkGetsItsFile",
                 [](const ScratchDir& dir) {
                   linked_into_text_folder(dir, true);
                 }, small, {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, {"A.ANS", "A.ASC", "LIST", "TEXT"},
                 Start::kArguments, expect_linked_into_text_folder},
      UpdateCase{"HardLinkIsRefused",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   fs::create_hard_link(dir.file("A.ASC"), dir.file("B.ASC"));
                 }, small, {"LIST", "A.ASC", "A.ANS"},
                 2, kept("A.ASC: has 2 hard links, and a new file in its "
                         "place would leave the others stale"),
                 Holds::kOld, Holds::kOld,
                 {"A.ANS", "A.ASC", "B.ASC", "LIST"}},
      UpdateCase{"ModeAndOwnerAreKept", board_users_pair, small,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kUmask077,
                 [](const ScratchDir& dir) {
                   for (const char* name : {"A.ASC", "A.ANS"}) {
                     struct stat info = status_of(dir, name);
                     EXPECT_EQ(info.st_mode & 07777, 0664u) << name;
                     EXPECT_EQ(info.st_uid, kBoardUser) << name;
                     EXPECT_EQ(info.st_gid, kBoardUser) << name;
                   }
                   EXPECT_EQ(status_of(dir, ".A.ASC.lock").st_mode & 0777,
                             0644u);
                 }, true},
      UpdateCase{"NewBulletinTakesTheUmask", nullptr, small,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kUmask077,
                 [](const ScratchDir& dir) {
                   EXPECT_EQ(status_of(dir, "A.ASC").st_mode & 0777, 0600u);
                 }},
      UpdateCase{"ReadOnlyBulletinIsRefused",
                 [](const ScratchDir& dir) {
                   board_users_pair(dir);
                   with_mode(dir, "A.ASC", 0444);
                 }, small, {"LIST", "A.ASC", "A.ANS"},
                 2, kept("A.ASC: " + system_error_text(EACCES)),
                 Holds::kOld, Holds::kOld, kOldPair, Start::kAsBoardUser,
                 nullptr, true},
      UpdateCase{"RootLeavesTheBoardUsersFolderToItsUser", board_users_pair,
                 small,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kRootThenBoardUser,
                 nullptr, true},
      UpdateCase{"UnreadableOldBulletinIsNoPass",
                 [](const ScratchDir& dir) {
                   board_users_pair(dir);
                   with_mode(dir, "A.ASC", 0200);
                 }, small, {"LIST", "A.ASC", "A.ANS"},
                 2, kept("A.ASC: " + system_error_text(EACCES) +
                         ", so the new list cannot be checked against it "
                         "(--force puts it in place unchecked)"),
                 Holds::kOld, Holds::kOld, kPair, Start::kAsBoardUser,
                 nullptr, true},
      // protected_hardlinks refuses nobody a second name for root's file,
      // and nobody cannot read it to copy it: no commit starts.
      UpdateCase{"OldBulletinCannotBeSaved",
                 [](const ScratchDir& dir) {
                   board_users_pair(dir);
                   ASSERT_EQ(::chown(dir.file("A.ASC").c_str(), 0, 0), 0);
                   with_mode(dir, "A.ASC", 0622);
                 }, small, {"--force", "LIST", "A.ASC", "A.ANS"},
                 3, kept("A.ASC: the old file cannot be saved while the new "
                         "ones are put in place: " +
                         system_error_text(EACCES)),
                 Holds::kOld, Holds::kOld, kPair, Start::kAsBoardUser,
                 nullptr, true, protects_hard_links},
      UpdateCase{"FileSizeLimitIsAWriteError", old_stale_pair, large,
                 {"LIST", "A.ASC", "A.ANS"},
                 3, kept("A.ASC: " + system_error_text(EFBIG)),
                 Holds::kOld, Holds::kOld, kPair, Start::kFileSizeLimit},
      UpdateCase{"LockNamedAsABulletin",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   write_file(dir.file(".A.ASC.lock"), "");
                 }, small, {"LIST", "A.ASC", ".A.ASC.lock"},
                 2, kept(".A.ASC.lock: is the lock of the bulletins"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"LockNamedAsANewBulletin", old_stale_pair, small,
                 {"LIST", "A.ASC", ".A.ASC.lock"},
                 2, kept(".A.ASC.lock: is the lock of the bulletins"),
                 Holds::kOld, Holds::kOld, kPair},
      // Beside the ASCII bulletin every hidden file is the run's own, a
      // record's that no record names any more included; beside the ANSI
      // one a record's file may be another job's.
      UpdateCase{"StaleTemporariesGo",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   write_file(dir.file(".A.ASC.new-abcdef"), "cut");
                   write_file(dir.file(".A.ASC.rec-abcdef"), "cut");
                   write_file(dir.file(".A.ASC.old-ghijkl"), "kept");
                   write_file(dir.file(".A.ANS.new-abcdef"), "cut");
                   write_file(dir.file(".A.ANS.rec-abcdef"), "another's");
                 }, small, {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew,
                 {".A.ANS.rec-abcdef", "A.ANS", "A.ASC",
                  "LIST"}},
      UpdateCase{"CrashBetweenRenamesIsFinished", cut_between_renames, empty,
                 {"LIST", "A.ASC", "A.ANS"},
                 4, "korvant-update: A.ASC: the last update was cut off "
                    "while it put its new files in place; they are all in "
                    "place now\n" + kept("LIST: the new list has no entry "
                                         "line"),
                 Holds::kOthers, Holds::kOthers, kPair},
      UpdateCase{"CrashWhileUndoneIsUndone", cut_while_undone, empty,
                 {"LIST", "A.ASC", "A.ANS"},
                 4, "korvant-update: A.ASC: the last update was cut off "
                    "while it put the old files back; they are all back "
                    "now\n" + kept("LIST: the new list has no entry line"),
                 Holds::kNothing, Holds::kNothing, {"LIST"}},
      UpdateCase{"LeftoversOfAPageNotNamedGo", cut_while_writing_a_page,
                 small, {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair},
      UpdateCase{"LongNames", nullptr, small,
                 {"LIST", kLongAscii, kLongAnsi}, 0, "",
                 Holds::kNothing, Holds::kNothing,
                 {"LIST", kLongAscii, kLongAnsi},
                 Start::kArguments,
                 [](const ScratchDir& dir) {
                   EXPECT_TRUE(read_file(dir.file(kLongAscii)) ==
                               kAsciiBulletin);
                   EXPECT_TRUE(read_file(dir.file(kLongAnsi)) ==
                               kAnsiBulletin);
                 }},
      // Of the same size, but not the same bytes: replaced.
      UpdateCase{"SameSizeOtherBytesAreReplaced", same_size_other_bytes,
                 small, {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair},
      // Each refusal names the role of the file named twice.
      UpdateCase{"Utf8IsTheAnsi", old_stale_pair, small,
                 {"--utf8", "./A.ANS", "LIST", "A.ASC", "A.ANS"},
                 2, kept("./A.ANS: is the ANSI bulletin under another name"),
                 Holds::kOld, Holds::kOld, kOldPair},
      UpdateCase{"FragmentIsThePage", old_stale_pair, small,
                 {"--html", "P.HTM", "--html-fragment", "./P.HTM", "LIST",
                  "A.ASC", "A.ANS"},
                 2, kept("./P.HTM: is the web page under another name"),
                 Holds::kOld, Holds::kOld, kPair},
      UpdateCase{"Utf8AnsiIsTheUtf8", pair_and_extras, small,
                 {"--utf8", "A.U8", "--utf8-ansi", "./A.U8", "LIST", "A.ASC",
                  "A.ANS"},
                 2, kept("./A.U8: is the UTF-8 bulletin under another name"),
                 Holds::kOld, Holds::kOld,
                 {"A.ANS", "A.ASC", "A.U8", "A.UAN", "LIST"}},
      UpdateCase{"PageIsTheUtf8Ansi", pair_and_extras, small,
                 {"--utf8-ansi", "A.UAN", "--html", "./A.UAN", "LIST",
                  "A.ASC", "A.ANS"},
                 2, kept("./A.UAN: is the UTF-8 ANSI bulletin under another "
                         "name"),
                 Holds::kOld, Holds::kOld,
                 {"A.ANS", "A.ASC", "A.U8", "A.UAN", "LIST"}},
      // The update's own hidden files are no outputs: renamed over one,
      // a page would go with it.
      UpdateCase{"PageNamedAsTheRecord", old_stale_pair, small,
                 {"--html", ".A.ASC.commit", "LIST", "A.ASC", "A.ANS"},
                 2, kept(".A.ASC.commit: is a file that korvant-update keeps "
                         "for itself"),
                 Holds::kOld, Holds::kOld, kOldPair},
      UpdateCase{"PageNamedAsANewFile", old_stale_pair, small,
                 {"--html", "./.A.ANS.new-abcdef", "LIST", "A.ASC", "A.ANS"},
                 2, kept("./.A.ANS.new-abcdef: is a file that korvant-update "
                         "keeps for itself"),
                 Holds::kOld, Holds::kOld, kOldPair},
      // A link in a folder of its own is followed from that folder.
      UpdateCase{"RelativeLinkFromAFolder",
                 [](const ScratchDir& dir) {
                   linked_from_folder(dir, "real.asc", dir.file("SUB/real.asc"));
                 }, small, {"LIST", "SUB/A.ASC", "A.ANS"}, 0, "",
                 Holds::kOld, Holds::kNew, {"A.ANS", "A.ASC", "LIST", "SUB"},
                 Start::kArguments, expect_real_file_replaced},
      UpdateCase{"LongLinkFromAFolder",
                 [](const ScratchDir& dir) {
                   linked_from_folder(dir, kLongTarget,
                                      dir.file("SUB/real.asc"));
                 }, small, {"LIST", "SUB/A.ASC", "A.ANS"}, 0, "",
                 Holds::kOld, Holds::kNew, {"A.ANS", "A.ASC", "LIST", "SUB"},
                 Start::kArguments, expect_real_file_replaced},
      UpdateCase{"AbsoluteLinkFromAFolder",
                 [](const ScratchDir& dir) {
                   linked_from_folder(dir, dir.file("SUB/real.asc"),
                                      dir.file("SUB/real.asc"));
                 }, small, {"LIST", "SUB/A.ASC", "A.ANS"}, 0, "",
                 Holds::kOld, Holds::kNew, {"A.ANS", "A.ASC", "LIST", "SUB"},
                 Start::kArguments, expect_real_file_replaced},
      UpdateCase{"NewBulletinUnderNoUmask", nullptr, small,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kUmask000,
                 [](const ScratchDir& dir) {
                   EXPECT_EQ(status_of(dir, "A.ASC").st_mode & 0777, 0666u);
                   EXPECT_EQ(status_of(dir, "A.ANS").st_mode & 0777, 0666u);
                 }},
      UpdateCase{"RootKeepsTheBoardUsersOwner",
                 [](const ScratchDir& dir) {
                   pair_owned_by(dir, kBoardUser, 0, 0640);
                 }, small, {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kArguments,
                 [](const ScratchDir& dir) {
                   expect_pair_owned_by(dir, kBoardUser, 0, 0640);
                 }, true},
      // Root's bulletins that the board's group may write: the board's user
      // cannot give its new ones to root, but keeps the group.
      UpdateCase{"BoardUserKeepsTheGroup",
                 [](const ScratchDir& dir) {
                   pair_owned_by(dir, 0, kBoardGroup, 0660);
                 }, small, {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kAsBoardUserInGroup,
                 [](const ScratchDir& dir) {
                   expect_pair_owned_by(dir, kBoardUser, kBoardGroup, 0660);
                 }, true},
      // Without locks the update goes on unlocked; a lock that fails for
      // another reason stops it at once.
      UpdateCase{"NoLocksOnTheFileSystem", old_stale_pair, small,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kLocksUnsupported,
                 nullptr, false, can_trace},
      UpdateCase{"LockFailsForItsOwnReason", old_stale_pair, small,
                 {"--wait", "600", "LIST", "A.ASC", "A.ANS"},
                 2, kept(".A.ASC.lock: " + system_error_text(ENOLCK)),
                 Holds::kOld, Holds::kOld, kPair, Start::kLocksFail,
                 nullptr, false, can_trace},
      // A run as root gives the board's user, nobody, nothing: what he
      // plants in the folders, or a stranger puts in a list, cannot make
      // it touch a file it was not named, read a file for him, or wait.
      UpdateCase{"RecordThatOthersCanWriteIsRefused",
                 forged_record_of_the_board_user, small,
                 {"LIST", "A.ASC", "A.ANS"},
                 2, kept(".A.ASC.commit: can be written by user 65534, so it "
                         "is no record of an update: remove it, once no "
                         "update is running, and run the update again"),
                 Holds::kOld, Holds::kOld,
                 {".A.ASC.commit", ".SECRET.rec-abcdef", "A.ANS", "A.ASC",
                  "LIST", "SECRET"},
                 Start::kArguments,
                 [](const ScratchDir& dir) {
                   expect_secret_kept(dir);
                   EXPECT_FALSE(fs::exists(dir.file(".SECRET.lock")));
                 }, true},
      UpdateCase{"RecordOutsideItsRulesIsRefused", record_naming_another_file,
                 small, {"LIST", "A.ASC", "A.ANS"},
                 2, kept(".A.ASC.commit: names $DIR/KEEP\\x1b[2J, which is "
                         "no hidden file of the update beside its target, so "
                         "it is no record of an update: remove it, once no "
                         "update is running, and run the update again"),
                 Holds::kOld, Holds::kOld,
                 {".A.ASC.commit", "A.ANS", "A.ASC", "KEEP",
                  "LIST"}},
      UpdateCase{"LinkInTheBoardUsersFolderIsNotFollowed",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   (void)dir.folder("ROOT");
                   fs::remove(dir.file("A.ANS"));
                   plant_link(dir, "A.ANS", dir.file("ROOT/profile.sh"));
                   give_folder(dir);
                 }, small, {"LIST", "A.ASC", "A.ANS"},
                 2, kept("$DIR: can be written by user 65534, and "
                         "korvant-update works only in folders that no one "
                         "but root and its own user can write: run it as "
                         "that user, or let no one else write the folder"),
                 Holds::kOld, Holds::kNothing, {"A.ANS", "A.ASC", "LIST", "ROOT"},
                 Start::kArguments,
                 [](const ScratchDir& dir) {
                   EXPECT_TRUE(fs::is_empty(dir.file("ROOT")));
                 }, true},
      UpdateCase{"PageFolderOfTheBoardUserIsRefused",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   plant_folder(dir, "WEB");
                 }, small, {"--html", "WEB/P.HTM", "LIST", "A.ASC", "A.ANS"},
                 2, kept("$DIR/WEB: can be written by user 65534, and "
                         "korvant-update works only in folders that no one "
                         "but root and its own user can write: run it as "
                         "that user, or let no one else write the folder"),
                 Holds::kOld, Holds::kOld, {"A.ANS", "A.ASC", "LIST", "WEB"},
                 Start::kArguments,
                 [](const ScratchDir& dir) {
                   EXPECT_TRUE(fs::is_empty(dir.file("WEB")));
                 }, true},
      UpdateCase{"FolderThatEveryoneWritesIsRefused",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   (void)dir.folder("WEB");
                   fs::permissions(dir.file("WEB"), fs::perms::all);
                 }, small, {"--html", "WEB/P.HTM", "LIST", "A.ASC", "A.ANS"},
                 2, kept("$DIR/WEB: can be written by everyone, and "
                         "korvant-update works only in folders that no one "
                         "but root and its own user can write: let no one "
                         "else write the folder"),
                 Holds::kOld, Holds::kOld, {"A.ANS", "A.ASC", "LIST", "WEB"}},
      UpdateCase{"ListLinkedToARootOnlyFileIsNotRead",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   root_only_secret(dir);
                   plant_folder(dir, "IN");
                   plant_link(dir, "IN/ECHOLIST.BBS", "../SECRET");
                 }, small, {"IN/ECHOLIST.BBS", "A.ASC", "A.ANS"},
                 2, kept("IN/ECHOLIST.BBS: lies behind a folder or link of "
                         "user 65534 but belongs to user 0, and korvant-update "
                         "reads such a list only when it is that user's own: "
                         "let that user make the list"),
                 Holds::kOld, Holds::kOld,
                 {"A.ANS", "A.ASC", "IN", "LIST", "SECRET"},
                 Start::kArguments, expect_secret_kept, true},
      UpdateCase{"BoardUsersOwnListIsRead",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   plant_folder(dir, "IN");
                   plant(dir, "IN/ECHOLIST.BBS", kEcholist);
                 }, small, {"IN/ECHOLIST.BBS", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew,
                 {"A.ANS", "A.ASC", "IN", "LIST"},
                 Start::kArguments, nullptr, true},
      UpdateCase{"FifoListIsRefusedAtOnce",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   ASSERT_EQ(::mkfifo(dir.file("FIFO").c_str(), 0644), 0);
                 }, small, {"FIFO", "A.ASC", "A.ANS"},
                 2, kept("FIFO: is a FIFO; korvant-update reads its list from "
                         "a regular file, or from its standard input"),
                 Holds::kOld, Holds::kOld, {"A.ANS", "A.ASC", "FIFO", "LIST"},
                 Start::kTimeLimited},
      UpdateCase{"ListLinkedToADeviceIsRefused",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   fs::create_symlink("/dev/zero", dir.file("ZERO"));
                 }, small, {"ZERO", "A.ASC", "A.ANS"},
                 2, kept("ZERO: is a device; korvant-update reads its list "
                         "from a regular file, or from its standard input"),
                 Holds::kOld, Holds::kOld, {"A.ANS", "A.ASC", "LIST", "ZERO"},
                 Start::kTimeLimited},
      UpdateCase{"FifoAtTheLockIsRefusedAtOnce",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   ASSERT_EQ(::mkfifo(dir.file(".A.ASC.lock").c_str(), 0644),
                             0);
                 }, small, {"--wait", "600", "LIST", "A.ASC", "A.ANS"},
                 2, kept(".A.ASC.lock: is not a regular file, and a lock must "
                         "be one: remove it, and run the update again"),
                 Holds::kOld, Holds::kOld, kPair, Start::kTimeLimited},
      UpdateCase{"LinkAtALockIsRefused",
                 [](const ScratchDir& dir) {
                   old_stale_pair(dir);
                   root_only_secret(dir);
                   fs::create_symlink("SECRET", dir.file(".A.ANS.lock"));
                 }, small, {"LIST", "A.ASC", "A.ANS"},
                 2, kept(".A.ANS.lock: is not a regular file, and a lock must "
                         "be one: remove it, and run the update again"),
                 Holds::kOld, Holds::kOld,
                 {"A.ANS", "A.ASC", "LIST", "SECRET"},
                 Start::kTimeLimited,
                 [](const ScratchDir& dir) {
                   expect_secret_kept(dir);
                   EXPECT_TRUE(fs::is_symlink(dir.file(".A.ANS.lock")));
                 }},
      UpdateCase{"ControlsOfANameAreShown", old_stale_pair, small,
                 {"LIST", "NO\x1b]0;PWNED\x07/A.ASC"},
                 2, kept("NO\\x1b]0;PWNED\\x07: " + kNoSuchFolder),
                 Holds::kOld, Holds::kOld, kOldPair},
      // A record that spells the folder another way holds the locks of the
      // same files: the run takes them once, and ends.
      UpdateCase{"RecordSpeltAnotherWayIsFinished", cut_off_through_a_link,
                 small, {"--wait", "1", "LIST", "./A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew,
                 {"A.ANS", "A.ASC", "LINK", "LIST"},
                 Start::kTimeLimited,
                 expect_one_lock_a_file},
      UpdateCase{"RunSpeltAnotherWayFinishesARecord", cut_off_plainly,
                 small, {"--wait", "1", "LIST", "LINK/A.ASC", "./A.ANS"}, 0,
                 "", Holds::kNew, Holds::kNew,
                 {"A.ANS", "A.ASC", "LINK", "LIST"},
                 Start::kTimeLimited,
                 expect_one_lock_a_file},
      UpdateCase{"UnchangedListTouchesNothing", same_pair_as_new, small,
                 {"LIST", "A.ASC", "A.ANS"}, 0, "",
                 Holds::kNew, Holds::kNew, kPair, Start::kArguments,
                 [](const ScratchDir& dir) {
                   EXPECT_EQ(status_of(dir, "A.ASC").st_mtime, kYesterday);
                   EXPECT_EQ(status_of(dir, "A.ANS").st_mtime, kYesterday);
                 }},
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

#ifndef _WIN32
// A file has one lock whatever a job writes it as: a job that writes
// A.ANS as its ASCII bulletin waits for one that writes it as its ANSI
// bulletin. The lock is hidden, so a board that lists the folder shows
// no lock.
TEST_F(ProgramTest, AFileHasOneLockWhateverAJobWritesItAs) {
  int lock = hold_lock(".A.ANS.lock");
  ProgramRun run = run_update({"--wait", "0", "LIST", "A.ANS", "B.ANS"});
  ::close(lock);
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.err, kept("A.ANS: another update holds the bulletins"));
  EXPECT_EQ(run_update({"LIST", "A.ANS", "B.ANS"}).status, 0);
  EXPECT_EQ(all_files(), (std::vector<std::string>{".A.ANS.lock", ".B.ANS.lock",
                                                   "A.ANS", "B.ANS", "LIST"}));
}

// The CPU time that the children this process has waited for have used.
double children_cpu_seconds() {
  struct rusage usage {};
  EXPECT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  auto seconds = [](const struct timeval& time) {
    return static_cast<double>(time.tv_sec) +
           static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// While another update holds the bulletins, the wait sleeps: it costs no
// CPU time beyond a run that does not wait, and no descriptor is left open
// from one try to the next (under a limit of 32 the run would otherwise
// end with "Too many open files").
TEST_F(ProgramTest, WaitingForTheLockCostsNothing) {
  int lock = hold_lock(".A.ASC.lock");
  const std::string limited = "ulimit -n 32; exec \"$0\" \"$@\"";
  double before = children_cpu_seconds();
  ProgramRun quick =
      run_in_shell(limited, {"--wait", "0", "LIST", "A.ASC"}, true);
  double quick_cpu = children_cpu_seconds() - before;
  before = children_cpu_seconds();
  ProgramRun waiting =
      run_in_shell(limited, {"--wait", "4", "LIST", "A.ASC"}, true);
  double waiting_cpu = children_cpu_seconds() - before;
  ::close(lock);
  for (const ProgramRun* run : {&quick, &waiting}) {
    EXPECT_EQ(run->status, 5);
    EXPECT_EQ(run->err, kept("A.ASC: another update holds the bulletins"));
  }
  EXPECT_LT(waiting_cpu - quick_cpu, 0.25)
      << "a 4 s wait took " << waiting_cpu << " s of CPU time";
}

// What the system did after each rename, as strace saw it: the folder of
// the new name opened and synced, with success, before anything else is
// renamed. The emulator of a cross build makes calls of its own, so there
// the case is left to the native build.
TEST_F(ProgramTest, EachRenameIsFollowedByASyncOfItsFolder) {
  if (!can_trace() || kUpdateCommand.size() > 1) {
    GTEST_SKIP() << "strace cannot watch the program's own calls here";
  }
  old_stale_pair(dir_);
  (void)dir_.folder("WEB");
  ProgramRun result = run_in_shell(
      kTraced +
          "-o CALLS -e trace=rename,renameat,renameat2,openat,fsync "
          "\"$0\" \"$@\"",
      {"--html", "WEB/A.HTM", "LIST", "A.ASC", "A.ANS"}, true);
  ASSERT_EQ(result.status, 0) << result.err;
  std::string calls = file("CALLS");
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < calls.size(); start = end + 1) {
    end = calls.find('\n', start);
    if (end == std::string::npos) end = calls.size();
    lines.push_back(calls.substr(start, end - start));
  }
  int renames = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t at = lines[i].find("rename(");
    if (at == std::string::npos) continue;
    SCOPED_TRACE(lines[i]);
    ++renames;
    std::size_t to = lines[i].find(", \"", at) + 3;
    std::string target = lines[i].substr(to, lines[i].find('"', to) - to);
    std::size_t slash = target.rfind('/');
    std::string folder =
        slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string descriptor;
    bool synced = false;
    for (std::size_t j = i + 1; j < lines.size() && !synced; ++j) {
      if (lines[j].find("rename(") != std::string::npos) break;
      std::size_t opened =
          lines[j].find("openat(AT_FDCWD, \"" + folder + "\",");
      if (opened != std::string::npos) {
        descriptor = lines[j].substr(lines[j].rfind("= ") + 2);
      } else if (!descriptor.empty() &&
                 lines[j].find("fsync(" + descriptor + ")") !=
                     std::string::npos) {
        synced = lines[j].substr(lines[j].rfind("= ") + 2) == "0";
      }
    }
    EXPECT_TRUE(synced) << "the folder " << folder << " was not synced";
  }
  EXPECT_EQ(renames, 3);
}

#ifndef _WIN32
// Two jobs of one board publish one web page and one UTF-8 file from their
// own lists and bulletins, at the same moment, night after night. Each run
// takes its turn: none fails, and the two shared files always come from
// one night, which the same job wrote alone beforehand.
TEST_F(ProgramTest, TwoJobsThatShareAPageTakeTurns) {
  std::string other = kEcholist;
  other[other.find("GAMES")] = 'N';
  write_file(dir_.file("LA"), kEcholist);
  write_file(dir_.file("LB"), other);
  for (const char* folder : {"www", "refA", "refB"}) {
    (void)dir_.folder(folder);
  }
  for (const char* job : {"A", "B"}) {
    std::string ref = std::string("ref") + job + "/";
    ASSERT_EQ(run_update({"--html", ref + "h", "--utf8-ansi", ref + "u",
                          std::string("L") + job, ref + "a.asc", ref + "a.ans"})
                  .status,
              0);
  }
  ProgramRun result = run_in_shell(
      "for round in $(seq 40); do"
      "  \"$0\" \"$@\" --html www/h --utf8-ansi www/u LA a.asc a.ans & a=$!;"
      "  \"$0\" \"$@\" --html www/h --utf8-ansi www/u LB b.asc b.ans & b=$!;"
      "  wait $a || echo \"A failed in round $round\";"
      "  wait $b || echo \"B failed in round $round\";"
      "  { cmp -s www/h refA/h && cmp -s www/u refA/u; } ||"
      "  { cmp -s www/h refB/h && cmp -s www/u refB/u; } ||"
      "  echo \"two nights in round $round\";"
      "done",
      {}, true);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  std::vector<std::string> www;
  for (const auto& entry : fs::directory_iterator(dir_.file("www"))) {
    www.push_back(entry.path().filename().string());
  }
  std::sort(www.begin(), www.end());
  EXPECT_EQ(www, (std::vector<std::string>{".h.lock", ".u.lock", "h", "u"}));
}

// A job killed in its commit shares its UTF-8 file with a neighbour, whose
// list is refused. The neighbour leaves the job's new file alone, and its
// next run puts it in place with the others: one night, not two.
TEST_F(ProgramTest, ANeighbourLeavesACrashedJobsCommitAlone) {
  cut_between_renames(dir_);
  write_file(dir_.file("S.utf8"), "yesterday");
  write_file(dir_.file(".S.utf8.rec-stuvwx"), "tonight");
  write_file(dir_.file(".A.ASC.commit"),
             record_lines(
                 {{"new", dir_.file("A.ASC"), dir_.file(".A.ASC.rec-mnopqr")},
                  {"new", dir_.file("A.ANS"), dir_.file(".A.ANS.rec-abcdef")},
                  {"new", dir_.file("S.utf8"), dir_.file(".S.utf8.rec-stuvwx")},
                  {"saved", dir_.file("A.ASC"), dir_.file(".A.ASC.old-ghijkl")},
                  {"commit"}}));
  write_file(dir_.file("EMPTY"), "");
  ProgramRun neighbour = run_update({"--utf8", "S.utf8", "EMPTY", "B.ASC"});
  EXPECT_EQ(neighbour.status, 4);
  EXPECT_EQ(neighbour.err, kept("EMPTY: the new list has no entry line"));
  EXPECT_EQ(read_file(dir_.file(".S.utf8.rec-stuvwx")), "tonight");
  EXPECT_EQ(read_file(dir_.file("S.utf8")), "yesterday");
  ProgramRun next = run_update({"EMPTY", "A.ASC"});
  EXPECT_EQ(next.status, 4);
  EXPECT_EQ(next.err,
            "korvant-update: A.ASC: the last update was cut off while it put "
            "its new files in place; they are all in place now\n" +
                kept("EMPTY: the new list has no entry line"));
  EXPECT_EQ(read_file(dir_.file("A.ASC")), kAsciiBulletin);
  EXPECT_EQ(read_file(dir_.file("A.ANS")), kAnsiBulletin);
  EXPECT_EQ(read_file(dir_.file("S.utf8")), "tonight");
  EXPECT_EQ(files(), (std::vector<std::string>{"A.ANS", "A.ASC", "EMPTY",
                                               "LIST", "S.utf8"}));
}
#endif

#ifndef _WIN32
// Twenty runs that share one log, at once: each appends its one line
// whole, and a log that cannot be written changes no run's status.
TEST_F(ProgramTest, TheLogHasOneWholeLineForEveryRun) {
  ProgramRun result = run_in_shell(
      "for i in $(seq 10); do"
      "  \"$0\" \"$@\" A$i.ASC & \"$0\" \"$@\" B$i.ASC &"
      "done; wait",
      {"--log", "L", "LIST"}, true);
  EXPECT_EQ(result.err, "");
  std::istringstream log(file("L"));
  std::vector<std::string> replaced;
  for (std::string line; std::getline(log, line);) {
    SCOPED_TRACE(line);
    // "2027-01-01 04:30:00 UTC status 0: replaced A1.ASC"
    ASSERT_GT(line.size(), 20u);
    EXPECT_EQ(line.substr(4, 1) + line.substr(7, 1) + line.substr(10, 1) +
                  line.substr(13, 1) + line.substr(16, 1),
              "-- ::");
    const std::string kWords = " UTC status 0: replaced ";
    ASSERT_EQ(line.compare(19, kWords.size(), kWords), 0);
    replaced.push_back(line.substr(19 + kWords.size()));
  }
  std::sort(replaced.begin(), replaced.end());
  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i) {
    for (const char* job : {"A", "B"}) {
      expected.push_back(job + std::to_string(i) + ".ASC");
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(replaced, expected);

  write_file(dir_.file("EMPTY"), "");
  ProgramRun unlogged =
      run_update({"--log", "NO/L", "EMPTY", "A1.ASC", "A1.ANS"});
  EXPECT_EQ(unlogged.status, 4);
  EXPECT_EQ(unlogged.err,
            kept("EMPTY: the new list has no entry line") +
                "korvant-update: NO/L: " + system_error_text(ENOENT) +
                "; the night's status stands\n");
  ProgramRun good = run_update({"--log", "NO/L", "LIST", "A1.ASC", "A1.ANS"});
  EXPECT_EQ(good.status, 0);
}
#endif

// A night whose list did not change: all five files are converted and
// compared, and nothing is made, synced, renamed or removed; the lock,
// which exists already, is only opened.
TEST_F(ProgramTest, AnUnchangedNightWritesNothing) {
  if (!can_trace() || kUpdateCommand.size() > 1) {
    GTEST_SKIP() << "strace cannot watch the program's own calls here";
  }
  const std::vector<std::string> night = {
      "--utf8",          "A.U8",  "--utf8-ansi", "A.UAN", "--html", "A.HTM",
      "--html-fragment", "A.FRG", "LIST",        "A.ASC", "A.ANS"};
  ASSERT_EQ(run_update(night).status, 0);
  ProgramRun result = run_in_shell(
      kTraced +
          "-o CALLS -e trace=openat,creat,fsync,fdatasync,rename,renameat,"
          "renameat2,unlink,unlinkat,link,linkat,write,pwrite64 "
          "\"$0\" \"$@\"",
      night, true);
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream calls(file("CALLS"));
  int opened_old = 0;
  for (std::string line; std::getline(calls, line);) {
    SCOPED_TRACE(line);
    if (line.find("openat(") != std::string::npos) {
      // Only the locks are asked for, and each exists already.
      if (line.find("O_CREAT") != std::string::npos) {
        EXPECT_NE(line.find(".lock\""), std::string::npos) << "a file was made";
        EXPECT_NE(line.find("EEXIST"), std::string::npos) << "a lock was made";
      }
      for (const char* name :
           {"A.ASC", "A.ANS", "A.U8", "A.UAN", "A.HTM", "A.FRG"}) {
        if (line.find("/" + std::string(name) + "\"") != std::string::npos) {
          ++opened_old;
        }
      }
      continue;
    }
    for (const char* call : {"fsync(", "fdatasync(", "rename", "unlink",
                             "link(", "linkat(", "creat("}) {
      EXPECT_EQ(line.find(call), std::string::npos) << "the night changed";
    }
    // Standard error stays quiet; nothing else is written.
    if (line.rfind("write(", 0) == 0 || line.rfind("pwrite64(", 0) == 0) {
      ADD_FAILURE() << "a write";
    }
  }
  EXPECT_GE(opened_old, 6) << "the old files were not read to compare";
  for (const char* name :
       {"A.ASC", "A.ANS", "A.U8", "A.UAN", "A.HTM", "A.FRG"}) {
    EXPECT_EQ(fs::file_size(system_path(dir_.file(name))) > 0, true) << name;
  }
}
#endif

#ifdef _WIN32
// A page that a reader holds open, sharing reading only, as a web server
// may: the update waits for it, as for a bulletin the BBS shows, and puts
// the new page in place once it is let go.
TEST_F(ProgramTest, WaitsForAPageThatAReaderHolds) {
  write_file(dir_.file("A.HTM"), "yesterday");
  HANDLE page =
      CreateFileW(system_path(dir_.file("A.HTM")).c_str(), GENERIC_READ,
                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(page, INVALID_HANDLE_VALUE);
  std::thread reader([page] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    CloseHandle(page);
  });
  ProgramRun result = run_update({"--html", "A.HTM", "LIST", "A.ASC"});
  reader.join();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(file("A.HTM").rfind("<!DOCTYPE html>", 0), 0u);
}
#endif

#ifndef _WIN32
// A download renamed into place while the update waits for the lock is
// the list it reads once it holds the lock, not the one it found first.
TEST_F(ProgramTest, ReadsTheListThatStandsOnceItHoldsTheLock) {
  write_file(dir_.file("LIST"), large_listing().echolist);
  int lock = hold_lock(".A.ASC.lock");
  LiveProgram waiting(with_update({"--wait", "30", "LIST", "A.ASC", "A.ANS"}),
                      dir_.path(), false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  write_file(dir_.file("LIST.NEW"), kEcholist);
  fs::rename(dir_.file("LIST.NEW"), dir_.file("LIST"));
  ::close(lock);
  ProgramRun result = waiting.finish();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(file("A.ASC") == kAsciiBulletin) << "not the new list's";
  EXPECT_TRUE(file("A.ANS") == kAnsiBulletin) << "not the new list's";
}
#endif

#ifdef __linux__
// Every signal that would end the update and that it may catch, sent from
// outside while its new files are being written: it ends as the signal
// ends it, the old pair untouched and no new file left. The emulator of a
// cross build keeps the faults and the real-time signals for itself.
TEST_F(ProgramTest, EveryEndingSignalKeepsTheOldPair) {
  std::vector<int> signals = {SIGPWR,  SIGIO,   SIGSYS,    SIGTRAP, SIGQUIT,
                              SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  if (kUpdateCommand.size() == 1) {
    for (int fault : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGRTMIN,
                      SIGRTMIN + 5, SIGRTMAX}) {
      signals.push_back(fault);
    }
  }
  for (int signal_number : signals) {
    SCOPED_TRACE(std::string(strsignal(signal_number)));
    write_file(dir_.file("A.ASC"), kStaleAscii);
    write_file(dir_.file("A.ANS"), kStaleAnsi);
    // No core file either: the folder must hold what it held.
    std::vector<std::string> argv =
        with_update({"/dev/stdin", "A.ASC", "A.ANS"});
    argv.insert(argv.begin(),
                {"/bin/sh", "-c", "ulimit -c 0; exec \"$0\" \"$@\""});
    ProgramRun result =
        interrupt(argv, signal_number, false, [this](LiveProgram& program) {
          program.feed(list_head());
          for (int i = 0; i < 1000; ++i) {
            for (const std::string& name : files()) {
              if (is_new_ascii(name)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          return false;
        });
    EXPECT_EQ(result.status, 128 + signal_number);
    EXPECT_TRUE(file("A.ASC") == kStaleAscii)
        << "the old ASCII bulletin changed";
    EXPECT_TRUE(file("A.ANS") == kStaleAnsi) << "the old ANSI bulletin changed";
    EXPECT_EQ(files(), kPair) << "a new file was left behind";
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Updates, UpdateTest,
                         ::testing::ValuesIn(update_cases()), CaseName());

}  // namespace
}  // namespace korvant
