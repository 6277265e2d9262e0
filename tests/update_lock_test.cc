// The locks of an update: the deadline of its wait, and a lock that
// fails for a reason of its own. Two runs that take turns are the
// end-to-end tests' (update_test.cc).

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "console/console.h"
#include "io/files.h"
#include "support/faulty_files.h"
#include "support/file_bytes.h"
#include "support/memory_streams.h"
#include "support/scratch_dir.h"
#include "update/update_bulletins.h"
#include "update/update_lock.h"
#include "update/update_names.h"

namespace korvant {
namespace {

using namespace korvant::test;
using std::chrono::seconds;

TEST(DeadlineTest, AWaitTooLongToCountLastsForever) {
  using Clock = std::chrono::steady_clock;
  for (seconds wait :
       {seconds(9300000000), seconds(99999999999), seconds::max()}) {
    EXPECT_EQ(deadline_after(wait), Clock::time_point::max()) << wait.count();
  }
  Clock::time_point before = Clock::now();
  Clock::time_point deadline = deadline_after(seconds(600));
  EXPECT_GE(deadline - before, seconds(600));
  EXPECT_LE(deadline - before, seconds(601));
}

// A lock that cannot be taken for a reason of its own (a file system
// without locks) is told at once with that reason, not waited on as if
// another update held it.
TEST(UpdateLockTest, ALockThatFailsIsToldAtOnceWithItsReason) {
  ScratchDir dir;
  write_file(dir.file("LIST"), "FA/0001f GAMES\r\n");
  UpdateRequest request;
  request.echolist = dir.file("LIST");
  request.files[kAsciiRow] = dir.file("A.ASC");
  request.wait = std::chrono::seconds(30);
#ifdef _WIN32
  const int kNoLocks = ERROR_LOCK_VIOLATION;
#else
  const int kNoLocks = ENOLCK;
#endif
  FaultyFiles no_locks;
  bool tried = false;
  no_locks.fail_each([&](const std::string& call) {
    if (call.rfind("try_lock ", 0) != 0) return 0;
    tried = true;
    return kNoLocks;
  });
  auto started = std::chrono::steady_clock::now();
  MemorySink shown;
  Console console(shown, false);
  UpdateReport report = update_bulletins(console, request, no_locks);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
      << "the update waited";
  EXPECT_TRUE(tried) << "the update took no lock";
  EXPECT_EQ(report.result.status, kCannotOpen);
  EXPECT_EQ(report.result.message, dir.file(".A.ASC.lock") + ": " +
                                       system_error_text(kNoLocks) +
                                       kKeptWords);
}

// A run that finds one of its locks held lets go of the others while it
// waits: a job that needs only those is not held up, and two runs that
// share files never wait on each other for good.
TEST(UpdateLockTest, AWaitingRunHoldsNoneOfItsLocks) {
  ScratchDir dir;
  Disk& system = system_disk();
  const std::string ascii = dir.file("A.ASC");
  const std::string page = dir.file("H");
  // Another job holds the page's lock.
  FileHandle other = -1;
  bool held = true;
  ASSERT_EQ(system.try_lock(lock_name(page), other, held), 0);
  ASSERT_FALSE(held);
  FaultyFiles files;
  int rounds = 0;
  bool free_while_waiting = false;
  files.before_each([&](const std::string& call) {
    if (call != "try_lock " + lock_name(ascii)) return;
    if (++rounds != 3) return;
    // Before its third try, the run holds nothing: the ASCII bulletin's
    // lock can be had; then the other job lets the page go.
    FileHandle mine = -1;
    bool taken = true;
    if (system.try_lock(lock_name(ascii), mine, taken) == 0 && !taken) {
      free_while_waiting = true;
      (void)system.close(mine);
    }
    (void)system.close(other);
    other = -1;
  });
  HeldLocks locks(files, ascii);
  std::optional<UpdateResult> refused = locks.take(
      {{ascii, "A.ASC"}, {page, "H"}}, deadline_after(seconds(10)), "A.ASC");
  if (other >= 0) (void)system.close(other);
  EXPECT_FALSE(refused) << refused->message;
  EXPECT_TRUE(free_while_waiting) << "the waiting run kept a lock";
  EXPECT_EQ(rounds, 3);
  EXPECT_TRUE(locks.holds(ascii) && locks.holds(page));
}

// The lock files that `files` tried, in order.
std::vector<std::string> locks_tried(const FaultyFiles& files) {
  std::vector<std::string> tried;
  for (const std::string& call : files.log()) {
    if (call.rfind("try_lock ", 0) == 0) tried.push_back(call.substr(9));
  }
  return tried;
}

// Every file's lock is taken, also after a name given twice; one order
// serves every run, the ASCII bulletin's first and the rest by name
// whatever their case, two names that differ only in case as given.
TEST(UpdateLockTest, TakesEveryLockInOneOrder) {
  ScratchDir dir;
  const std::string ascii = dir.file("A.ASC");
  struct Order {
    std::vector<std::string> names;
    std::vector<std::string> tried;
  };
  const Order orders[] = {
      {{"b", "A.ASC", "c", "c", "d"},
       {".A.ASC.lock", ".b.lock", ".c.lock", ".d.lock"}},
      {{"A.ASC", "B", "a"}, {".A.ASC.lock", ".a.lock", ".B.lock"}},
#ifndef _WIN32
      // Two files here; one on Windows, whose folders ignore case.
      {{"A.ASC", "x", "X"}, {".A.ASC.lock", ".x.lock", ".X.lock"}},
      {{"A.ASC", "X", "x"}, {".A.ASC.lock", ".X.lock", ".x.lock"}},
#endif
  };
  for (const Order& order : orders) {
    std::vector<LockedFile> wanted;
    std::string trace;
    for (const std::string& name : order.names) {
      wanted.push_back(LockedFile{dir.file(name), name});
      trace += name + " ";
    }
    SCOPED_TRACE(trace);
    FaultyFiles files;
    HeldLocks locks(files, ascii);
    EXPECT_EQ(locks.take(wanted, deadline_after(seconds(0)), "A.ASC"),
              std::nullopt);
    std::vector<std::string> expected;
    for (const std::string& lock : order.tried) {
      expected.push_back(dir.file(lock));
    }
    EXPECT_EQ(locks_tried(files), expected);
    for (const std::string& name : order.names) {
      EXPECT_TRUE(locks.holds(dir.file(name))) << name;
    }
  }
}

#ifndef _WIN32
// A lock that the run holds already under another spelling of its folder
// (here a link) is not taken again: the run would wait on itself.
TEST(UpdateLockTest, TakesNoLockTwiceUnderTwoSpellings) {
  ScratchDir dir;
  std::filesystem::create_directory_symlink(".", dir.file("LINK"));
  FaultyFiles files;
  HeldLocks locks(files, dir.file("A.ASC"));
  std::vector<LockedFile> wanted = {
      {dir.file("A.ASC"), "A.ASC"},
      {dir.file("B"), "B"},
      {dir.file("LINK/B"), "LINK/B"},
  };
  EXPECT_EQ(locks.take(wanted, deadline_after(seconds(0)), "A.ASC"),
            std::nullopt);
  EXPECT_TRUE(locks.holds(dir.file("LINK/B")));
}
#endif

}  // namespace
}  // namespace korvant
