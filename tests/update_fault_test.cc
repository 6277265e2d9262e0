// Walks a fault over every file-system call of a whole update: each call
// in turn fails, or the process "crashes" there. After a failure, the
// names the board serves hold the whole old bulletins or the whole new
// ones, as the status and the line say. After a crash they may hold a mix
// while the commit was under way, which the next run finishes and tells.
// Either way the next run leaves no temporary file behind.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "console/console.h"
#include "support/bytes.h"
#include "support/case_name.h"
#include "support/faulty_files.h"
#include "support/memory_streams.h"
#include "support/program_fixture.h"
#include "support/scratch_dir.h"
#include "update/update_bulletins.h"
#include "update/update_names.h"
#include "update/update_outputs.h"
#include "update/update_record.h"

namespace korvant {
namespace {

using namespace korvant::test;

struct WalkCase {
  const char* name;
  Fault fault;
  bool ansi;               // both bulletins, not the ASCII one alone
  bool old_pair;           // bulletins from an earlier night stand there
  bool extras = false;     // the UTF-8 bulletins and the page too
  bool elsewhere = false;  // the ANSI bulletin in a folder of its own
};

// The rows of the files that an option asks for, besides the bulletins.
std::vector<std::size_t> extra_rows() {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < outputs().size(); ++row) {
    if (outputs()[row].option != nullptr) rows.push_back(row);
  }
  return rows;
}

// The row of the file that `option` asks for.
std::size_t row_of(const std::string& option) {
  for (std::size_t row : extra_rows()) {
    if (option == outputs()[row].option) return row;
  }
  ADD_FAILURE() << "no row for " << option;
  return kAsciiRow;
}

// The name of each extra file, as "A.utf8-ansi" for --utf8-ansi; an
// earlier night left each its own name as its bytes.
std::string extra_name(const Output& output) {
  return std::string("A.") + (output.option + 2);
}

// The names of every extra file of the table.
std::vector<std::string> extra_names() {
  std::vector<std::string> names;
  for (std::size_t row : extra_rows()) {
    names.push_back(extra_name(outputs()[row]));
  }
  return names;
}

// The new bytes of an extra file, by its own sink from its bulletin: the
// output tests hold each sink to its rules; here a file must only be the
// whole new one or the old.
std::string fresh_bytes(const Output& output) {
  MemorySink target;
  std::unique_ptr<ByteSink> sink = output.make_sink(target);
  const std::string& bulletin =
      output.source == Source::kAscii ? kAsciiBulletin : kAnsiBulletin;
  sink->write(bulletin.data(), bulletin.size());
  sink->close();
  return target.bytes;
}

// Names each extra file in `request`, as `prefix` and its name.
void name_extras(UpdateRequest& request, const std::string& prefix) {
  for (std::size_t row : extra_rows()) {
    request.files[row] = prefix + extra_name(outputs()[row]);
  }
}

// What the two names hold.
enum class Pair { kOld, kNew, kMixed };

class UpdateFaultTest : public ::testing::TestWithParam<WalkCase> {
 protected:
  // A fresh folder with the list and the earlier night's bulletins.
  void fresh_folder() {
    dir_ = std::make_unique<ScratchDir>();
    write_file(file("LIST"), kEcholist);
    write_file(file("EMPTY"), "");
    (void)dir_->folder("TWO");
    if (GetParam().old_pair) {
      write_file(file("A.ASC"), kStaleAscii);
      write_file(file(ansi_name()), kStaleAnsi);
      if (GetParam().extras) {
        for (const std::string& name : extra_names()) {
          write_file(file(name), name);
        }
      }
    }
  }

  std::string file(const std::string& name) const { return dir_->file(name); }
  std::string ansi_name() const {
    return GetParam().elsewhere ? "TWO/A.ANS" : "A.ANS";
  }
  // The folders that hold the files, as the update names them.
  std::vector<std::string> folders() const {
    return {dir_->path() + "/", file("TWO") + "/"};
  }

  // How a run names the files: from the folder that holds them, by their
  // bare names, or from the folder above, by another spelling of the same
  // paths; with every file of the case, or the ASCII bulletin alone.
  enum class Spelling { kHere, kFromAbove };
  enum class Outputs { kAll, kAsciiOnly };

  UpdateReport update(FaultyFiles& files, const std::string& list,
                      Spelling spelling = Spelling::kHere,
                      Outputs outputs = Outputs::kAll) {
    namespace fs = std::filesystem;
    fs::path folder = system_path(dir_->path());
    std::string prefix;
    fs::path start = folder;
    if (spelling == Spelling::kFromAbove) {
      start = folder.parent_path();
      prefix = utf8_path(folder.filename()) + "/./";
    }
    fs::path was = fs::current_path();
    fs::current_path(start);
    UpdateRequest request;
    request.echolist = prefix + list;
    request.files[kAsciiRow] = prefix + "A.ASC";
    bool all = outputs == Outputs::kAll;
    if (all && GetParam().ansi) request.files[kAnsiRow] = prefix + ansi_name();
    if (all && GetParam().extras) name_extras(request, prefix);
    request.wait = std::chrono::seconds(0);
    MemorySink shown;
    Console console(shown, false);
    UpdateReport report = update_bulletins(console, request, files);
    fs::current_path(was);
    // Whatever happened, every file the run opened is closed again: one left
    // open keeps a Windows rename from replacing it.
    EXPECT_EQ(files.still_open(), std::vector<std::string>{});
    return report;
  }

  // The calls of a good update of a fresh folder, which a walk covers.
  std::vector<std::string> good_calls() {
    fresh_folder();
    FaultyFiles counting;
    EXPECT_EQ(update(counting, "LIST").result.status, kSuccess);
    EXPECT_EQ(pair(), Pair::kNew);
    EXPECT_TRUE(leftovers().empty());
    return counting.log();
  }

  // A job of its own, B.ASC, that shares the first extra file and whose
  // list is refused, runs between the fault and the next night: what the
  // fault left of that file is another job's, and it leaves it alone.
  void expect_a_neighbour_to_leave_them() {
    std::vector<std::string> before = leftovers();
    std::size_t shared = extra_rows().front();
    UpdateRequest request;
    request.echolist = file("EMPTY");
    request.files[kAsciiRow] = file("B.ASC");
    request.files[shared] = file(extra_name(outputs()[shared]));
    request.wait = std::chrono::seconds(0);
    MemorySink shown;
    Console console(shown, false);
    FaultyFiles files;
    UpdateReport report = update_bulletins(console, request, files);
    // Refused for its list, or for the second name that a saved old file
    // gives the shared one.
    EXPECT_TRUE(report.result.status == kLooksIncomplete ||
                report.result.status == kCannotOpen)
        << report.result.message;
    EXPECT_EQ(report.repaired, "");
    EXPECT_EQ(leftovers(), before) << "the neighbour changed the night";
  }

  // The next two nights after a fault that left `after`: the first, from
  // another folder, by other names, with the ASCII bulletin alone and an
  // empty list, is refused, but first finishes or undoes what the fault
  // left, for every file; the second, a good one, finds nothing in its way.
  void expect_next_nights_whole(Pair after, Fault fault) {
    if (GetParam().extras) expect_a_neighbour_to_leave_them();
    FaultyFiles next_files;
    UpdateReport next =
        update(next_files, "EMPTY", Spelling::kFromAbove, Outputs::kAsciiOnly);
    EXPECT_EQ(next.result.status, kLooksIncomplete) << next.result.message;
    Pair now = pair();
    EXPECT_NE(now, Pair::kMixed) << "the next run left a mix";
    if (after == Pair::kMixed || now != after) {
      EXPECT_NE(fault, Fault::kFail) << "only a crash may leave work";
      EXPECT_NE(next.repaired, "") << "the repair was not told";
    } else {
      EXPECT_EQ(next.repaired, "") << "a repair was told that was not made";
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    FaultyFiles good_files;
    EXPECT_EQ(update(good_files, "LIST").result.status, kSuccess);
    EXPECT_EQ(pair(), Pair::kNew);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }

  Pair pair() const {
    const WalkCase& c = GetParam();
    std::string old_ascii = c.old_pair ? kStaleAscii : "<missing>";
    std::string old_ansi = c.old_pair ? kStaleAnsi : "<missing>";
    std::string new_ansi = c.ansi ? kAnsiBulletin : old_ansi;
    std::string ascii = read_file(file("A.ASC"));
    std::string ansi = read_file(file(ansi_name()));
    bool old = ascii == old_ascii && ansi == old_ansi;
    bool fresh = ascii == kAsciiBulletin && ansi == new_ansi;
    if (c.extras) {
      for (std::size_t row : extra_rows()) {
        const Output& output = outputs()[row];
        std::string name = extra_name(output);
        std::string bytes = read_file(file(name));
        old = old && bytes == (c.old_pair ? name : "<missing>");
        fresh = fresh && bytes == fresh_bytes(output);
      }
    }
    if (old) return Pair::kOld;
    if (fresh) return Pair::kNew;
    return Pair::kMixed;
  }

  // The hidden files in the folders: temporaries, backups, the record.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const std::string& folder : folders()) {
      for (const auto& entry :
           std::filesystem::directory_iterator(system_path(folder))) {
        std::string name = utf8_path(entry.path().filename());
        if (name[0] == '.' && !is_output_lock(name)) {
          names.push_back(name);
        }
      }
    }
    return names;
  }

  std::unique_ptr<ScratchDir> dir_;
};

TEST_P(UpdateFaultTest, LeavesAWholePairAtEveryCall) {
  const WalkCase& c = GetParam();
#ifndef _WIN32
  // As a root cron job may run: what a crash leaves must still be read by
  // the next run, whoever runs it.
  ::umask(077);
#endif
  int calls = static_cast<int>(good_calls().size());
  ASSERT_GT(calls, 10);
  for (int at = 1; at <= calls; ++at) {
    fresh_folder();
    FaultyFiles faulty(c.fault, at, io_error_code());
    UpdateReport report = update(faulty, "LIST");
    std::string call = at <= static_cast<int>(faulty.log().size())
                           ? faulty.log()[static_cast<std::size_t>(at - 1)]
                           : "?";
    SCOPED_TRACE("fault at call " + std::to_string(at) + ": " + call);
    Pair after = pair();
#ifndef _WIN32
    struct stat record {};
    if (::stat(file(".A.ASC.commit").c_str(), &record) == 0 &&
        c.fault == Fault::kCrash && record.st_size > 0) {
      EXPECT_EQ(record.st_mode & 0777, 0644u) << "the record is not readable";
    }
#endif
    if (c.fault == Fault::kFail) {
      if (report.result.status == kSuccess) {
        EXPECT_EQ(after, Pair::kNew);
        EXPECT_EQ(report.result.message, "");
      } else {
        EXPECT_EQ(after, Pair::kOld);
        const std::string& line = report.result.message;
        EXPECT_EQ(line.substr(line.size() - std::string(kKeptWords).size()),
                  kKeptWords)
            << line;
      }
    }
    expect_next_nights_whole(after, c.fault);
  }
}

// The cuts of each kind at call `at`, whose last sync came at `synced`.
std::vector<std::pair<const char*, CutKind>> cuts_at(int at, int synced) {
  int halfway = (synced + at - 1) / 2;
  return {{"all lost", CutKind{0, 0, false}},
          {"kept halfway", CutKind{halfway, halfway, false}},
          {"names kept, bytes lost", CutKind{at - 1, 0, false}},
          {"bytes kept, names lost", CutKind{0, at - 1, false}},
          {"names kept in the first folder only",
           CutKind{at - 1, at - 1, false, true}},
          {"the last writes torn", CutKind{at - 1, at - 1, true}}};
}

// The power goes at each call in turn: all that was not made to last is
// lost; or, more kindly, the work after the call halfway between the last
// sync and the cut; or out of order, the names kept and the bytes lost, or
// the reverse, or the names in the first folder kept and in the others
// lost; or all kept but each file's last write, torn.
class PowerCutTest : public UpdateFaultTest {
 protected:
  // Runs the update of a fresh folder through `faulty`, the folders
  // watched, and cuts the power in the `kind`th way of cuts_at(): at call
  // `at`, or for 0, once the run has ended. What the cut was, for the
  // trace.
  std::string run_then_cut(FaultyFiles& faulty, int at, std::size_t kind) {
    fresh_folder();
    DurableState durable;
    for (const std::string& folder : folders()) durable.watch(folder);
    faulty.keep_durable_state(durable);
    (void)update(faulty, "LIST");
    if (at == 0) at = faulty.calls() + 1;
    auto cut = cuts_at(at, durable.last_sync())[kind];
    durable.cut(cut.second);
    return cut.first;
  }
};

TEST_P(PowerCutTest, LeavesAWholePairAfterAPowerCutAtEveryCall) {
  int calls = static_cast<int>(good_calls().size());
  for (int at = 1; at <= calls; ++at) {
    for (std::size_t kind = 0; kind < cuts_at(at, 0).size(); ++kind) {
      FaultyFiles faulty(Fault::kPowerCut, at);
      std::string cut = run_then_cut(faulty, at, kind);
      SCOPED_TRACE("power cut at call " + std::to_string(at) + ": " +
                   faulty.log()[static_cast<std::size_t>(at - 1)] + ", " + cut);
      expect_next_nights_whole(pair(), Fault::kPowerCut);
    }
  }
}

// Each call in turn fails, the run ends as it then does, and the power goes
// right after, in each of the ways above: a run that gave up must leave
// nothing that a power cut can bring back without a record that names it.
class FailThenPowerCutTest : public PowerCutTest {};

TEST_P(FailThenPowerCutTest, LeavesAWholePairAfterAFailureAndAPowerCut) {
  int calls = static_cast<int>(good_calls().size());
  for (int at = 1; at <= calls; ++at) {
    for (std::size_t kind = 0; kind < cuts_at(at, 0).size(); ++kind) {
      FaultyFiles faulty(Fault::kFail, at, io_error_code());
      std::string cut = run_then_cut(faulty, 0, kind);
      SCOPED_TRACE("fail at call " + std::to_string(at) + ": " +
                   faulty.log()[static_cast<std::size_t>(at - 1)] +
                   ", then a power cut, " + cut);
      expect_next_nights_whole(pair(), Fault::kPowerCut);
    }
  }
}

// A call of the commit fails, and while the run puts the old files back,
// it crashes at a later call: every such pair.
class FailedCommitTest : public UpdateFaultTest {};

TEST_P(FailedCommitTest, LeavesAWholePairWhenItCrashesWhileUndone) {
  std::vector<std::string> log = good_calls();
  auto first = std::find_if(log.begin(), log.end(), [](const std::string& s) {
    return s.rfind("rename ", 0) == 0;
  });
  ASSERT_NE(first, log.end());
  int calls = static_cast<int>(log.size());
  for (int fail = static_cast<int>(first - log.begin()) + 1; fail <= calls;
       ++fail) {
    fresh_folder();
    FaultyFiles failing(Fault::kFail, fail, io_error_code());
    (void)update(failing, "LIST");
    int ends = failing.calls();
    for (int crash = fail + 1; crash <= ends; ++crash) {
      fresh_folder();
      FaultyFiles faulty(Fault::kFailThenCrash, fail, io_error_code(), crash);
      (void)update(faulty, "LIST");
      SCOPED_TRACE("fail at call " + std::to_string(fail) + ": " +
                   faulty.log()[static_cast<std::size_t>(fail - 1)] +
                   ", crash at " + std::to_string(crash) + ": " +
                   faulty.log()[static_cast<std::size_t>(crash - 1)]);
      expect_next_nights_whole(pair(), Fault::kCrash);
    }
  }
}

// A download still arriving: the list grows once the new files are made,
// while it is read.
TEST_P(UpdateFaultTest, KeepsOutAListThatChangesWhileRead) {
  fresh_folder();
  FaultyFiles files;
  bool grown = false;
  files.before_each([&](const std::string& call) {
    if (grown || call.rfind("create ", 0) != 0) return;
    grown = true;
    write_file(file("LIST"), kEcholist + "E02/002 MORE\r\n");
  });
  UpdateReport report = update(files, "LIST");
  EXPECT_EQ(report.result.status, kLooksIncomplete);
  EXPECT_EQ(
      report.result.message,
      std::string("LIST: the new list changed while it was read") + kKeptWords);
  EXPECT_EQ(pair(), Pair::kOld);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A run of the update through `files` on `request`, its console unseen,
// which leaves no file open.
UpdateReport update_through(FaultyFiles& files, const UpdateRequest& request) {
  MemorySink shown;
  Console console(shown, false);
  UpdateReport report = update_bulletins(console, request, files);
  EXPECT_EQ(files.still_open(), std::vector<std::string>{});
  return report;
}

// A good update through `files` of the list in `dir` into three folders
// of its own: the ASCII bulletin in ONE, the ANSI one in TWO, the page in
// WEB.
UpdateReport update_in_three_folders(const ScratchDir& dir,
                                     FaultyFiles& files) {
  write_file(dir.file("LIST"), kEcholist);
  for (const char* folder : {"ONE", "TWO", "WEB"}) {
    (void)dir.folder(folder);
  }
  UpdateRequest request;
  request.echolist = dir.file("LIST");
  request.files[kAsciiRow] = dir.file("ONE/A.ASC");
  request.files[kAnsiRow] = dir.file("TWO/A.ANS");
  request.files[row_of("--html")] = dir.file("WEB/A.HTM");
  return update_through(files, request);
}

// Each rename is followed at once by a sync of the folder that holds the
// new name, so that the rename lasts through a power cut: its own folder,
// not another's.
TEST(UpdateCommitTest, SyncsTheFolderOfEachRenamedFile) {
  ScratchDir dir;
  FaultyFiles files;
  ASSERT_EQ(update_in_three_folders(dir, files).result.status, kSuccess);
  const std::vector<std::string>& log = files.log();
  int renames = 0;
  for (std::size_t at = 0; at < log.size(); ++at) {
    if (log[at].rfind("rename ", 0) != 0) continue;
    SCOPED_TRACE(log[at]);
    ++renames;
    std::string to = log[at].substr(log[at].rfind(' ') + 1);
    ASSERT_LT(at + 1, log.size()) << "the run ended with the rename";
    EXPECT_EQ(log[at + 1], "sync_folder " + to.substr(0, to.rfind('/') + 1));
  }
  EXPECT_EQ(renames, 3);
}

// The record's own name lasts in its folder before the first rename, also
// when no new file lives there (the ASCII bulletin is unchanged): where
// that folder cannot be synced, nothing is renamed.
TEST(UpdateCommitTest, RenamesNothingUntilTheRecordsNameLasts) {
  ScratchDir dir;
  (void)dir.folder("ONE");
  write_file(dir.file("ONE/A.ASC"), kAsciiBulletin);
  (void)dir.folder("TWO");
  write_file(dir.file("TWO/A.ANS"), kStaleAnsi);
  FaultyFiles files;
  const std::string one = "sync_folder " + dir.file("ONE") + "/";
  files.fail_each([&](const std::string& call) {
    return call == one ? io_error_code() : 0;
  });
  UpdateReport report = update_in_three_folders(dir, files);
  EXPECT_EQ(report.result.status, kCannotReadOrWrite);
  EXPECT_TRUE(read_file(dir.file("TWO/A.ANS")) == kStaleAnsi);
  EXPECT_FALSE(std::filesystem::exists(system_path(dir.file("WEB/A.HTM"))));
  for (const std::string& call : files.log()) {
    EXPECT_NE(call.rfind("rename ", 0), 0u) << call;
  }
}

// The record names every file of a changing night in one write and one
// sync (a group commit), and takes one more sync for its decision: the
// cost of a whole night on the disk is two syncs of the record, however
// many files the night writes.
TEST(UpdateCommitTest, NamesEveryFileInOneSync) {
  ScratchDir dir;
  const std::string record = dir.file("ONE/.A.ASC.commit");
  // A first night, then one over an earlier night's files, which saves
  // the old ones too.
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "first night" : "over old files");
    if (!first) {
      for (const char* name : {"ONE/A.ASC", "TWO/A.ANS", "WEB/A.HTM"}) {
        write_file(dir.file(name), kStaleAscii);
      }
    }
    FaultyFiles files;
    ASSERT_EQ(update_in_three_folders(dir, files).result.status, kSuccess);
    int writes = 0;
    int syncs = 0;
    for (const std::string& call : files.log()) {
      if (call == "write " + record) ++writes;
      if (call == "sync " + record) ++syncs;
    }
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(syncs, 2);
  }
}

// A power cut right after the record says "commit" must find every new
// file that it names: each folder that holds one, a web root elsewhere
// included, is synced before that word is made to last.
TEST(UpdateCommitTest, SyncsEveryNewFilesFolderBeforeTheRecord) {
  ScratchDir dir;
  FaultyFiles files;
  ASSERT_EQ(update_in_three_folders(dir, files).result.status, kSuccess);
  const std::vector<std::string>& log = files.log();
  auto first_rename = std::find_if(
      log.begin(), log.end(),
      [](const std::string& call) { return call.rfind("rename ", 0) == 0; });
  auto record = std::find(std::make_reverse_iterator(first_rename), log.rend(),
                          "sync " + dir.file("ONE/.A.ASC.commit"))
                    .base();
  ASSERT_NE(record, log.begin()) << "no record was made to last";
  --record;
  for (const char* folder : {"ONE", "TWO", "WEB"}) {
    EXPECT_NE(
        std::find(log.begin(), record, "sync_folder " + dir.file(folder) + "/"),
        record)
        << folder << " was not synced before the record";
  }
}

// At the end of a night over old files, the removals of the saved old
// files last before the record goes, with one sync of each folder however
// many of its files the record names (the pair and the page, new and
// saved), in one folder, in two (the page in a web root) or in three.
TEST(UpdateCommitTest, MakesANightsRemovalsLastWithOneSyncAFolder) {
  const std::vector<std::vector<std::string>> kLayouts = {
      {"A.ASC", "A.ANS", "A.HTM"},
      {"A.ASC", "A.ANS", "WEB/A.HTM"},
      {"ONE/A.ASC", "TWO/A.ANS", "WEB/A.HTM"}};
  for (const std::vector<std::string>& names : kLayouts) {
    SCOPED_TRACE(names[0] + " " + names[1] + " " + names[2]);
    ScratchDir dir;
    write_file(dir.file("LIST"), kEcholist);
    UpdateRequest request;
    request.echolist = dir.file("LIST");
    const std::size_t rows[] = {kAsciiRow, kAnsiRow, row_of("--html")};
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string folder = folder_part(dir.file(names[i]));
      if (folder != dir.path() + "/") (void)dir.folder(names[i].substr(0, 3));
      write_file(dir.file(names[i]), kStaleAscii);
      request.files[rows[i]] = dir.file(names[i]);
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(folder);
      }
    }
    FaultyFiles files;
    ASSERT_EQ(update_through(files, request).result.status, kSuccess);
    const std::vector<std::string>& log = files.log();
    const std::string commit =
        folder_part(dir.file(names[0])) + ".A.ASC.commit";
    auto record = std::find(log.begin(), log.end(), "remove " + commit);
    ASSERT_NE(record, log.end());
    auto last_removal = std::find_if(
        std::make_reverse_iterator(record), log.rend(),
        [](const std::string& call) { return call.rfind("remove ", 0) == 0; });
    ASSERT_NE(last_removal, log.rend()) << "no saved file was removed";
    std::vector<std::string> synced;
    for (auto call = last_removal.base(); call != record; ++call) {
      if (call->rfind("sync_folder ", 0) == 0)
        synced.push_back(call->substr(12));
    }
    std::sort(synced.begin(), synced.end());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(synced, folders);
  }
}

#ifndef _WIN32
// A run that spells its folder through a link and with "." and ".." names
// each file in its record by the folder's own path, as a run that spells
// it any other way will: the record, read back at the first rename.
TEST(UpdateCommitTest, TheRecordNamesEachFileInOneForm) {
  ScratchDir dir;
  write_file(dir.file("LIST"), kEcholist);
  write_file(dir.file("A.ASC"), kStaleAscii);
  (void)dir.folder("TWO");
  std::filesystem::create_directory_symlink(".", dir.file("LINK"));
  std::string real = utf8_path(std::filesystem::canonical(dir.path())) + "/";
  FaultyFiles files;
  std::string record;
  files.before_each([&](const std::string& call) {
    if (record.empty() && call.rfind("rename ", 0) == 0) {
      record = read_file(dir.file(".A.ASC.commit"));
    }
  });
  UpdateRequest request;
  request.echolist = dir.file("LIST");
  request.files[kAsciiRow] = dir.file("LINK/./A.ASC");
  request.files[kAnsiRow] = dir.file("LINK/TWO/../A.ANS");
  ASSERT_EQ(update_through(files, request).result.status, kSuccess);
  RecordText text = parse_record(record);
  ASSERT_FALSE(text.lines.empty());
  for (const RecordLine& line : text.lines) {
    if (line.file.empty()) continue;
    SCOPED_TRACE(line.target + " " + line.file);
    EXPECT_TRUE(line.target == real + "A.ASC" || line.target == real + "A.ANS");
    EXPECT_EQ(folder_part(line.file), real);
  }
}
#endif

// A second night on the same list, through the double, so that it holds
// wherever the tests run (strace cannot watch a program under qemu): the
// five files are compared with their old bytes, and nothing is made,
// written, synced, renamed or removed; the locks, there already, are only
// opened. An SD card is spared every write.
TEST(UpdateCommitTest, AnUnchangedNightWritesNothing) {
  ScratchDir dir;
  FaultyFiles first;
  ASSERT_EQ(update_in_three_folders(dir, first).result.status, kSuccess);
  FaultyFiles second;
  ASSERT_EQ(update_in_three_folders(dir, second).result.status, kSuccess);
  int reads = 0;
  for (const std::string& call : second.log()) {
    SCOPED_TRACE(call);
    std::string name = call.substr(0, call.find(' '));
    for (const char* changing :
         {"create", "write", "sync", "sync_folder", "rename", "remove", "link",
          "take_owner_and_mode", "keep_time", "truncate", "open_write",
          "open_append"}) {
      EXPECT_NE(name, changing) << "an unchanged night changed the disk";
    }
    if (name == "read") ++reads;
  }
  EXPECT_GT(reads, 3) << "the old files were not compared";
  // Each old file is read in one pass, the ASCII bulletin's entries
  // counted as it is compared.
  std::map<std::string, int> passes;
  std::map<std::string, bool> opened;
  for (const std::string& call : second.log()) {
    std::string path = call.substr(call.find(' ') + 1);
    if (call.rfind("open_read ", 0) == 0) opened[path] = true;
    if (call.rfind("read ", 0) == 0 && opened[path]) {
      ++passes[path];
      opened[path] = false;
    }
  }
  for (const char* name : {"ONE/A.ASC", "TWO/A.ANS", "WEB/A.HTM"}) {
    EXPECT_EQ(passes[dir.file(name)], 1) << name;
  }
}

// A folder that holds the list and an earlier night's five files, and a
// request for all five, from which each test below takes its own.
class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_.file("LIST"), kEcholist);
    write_file(dir_.file("EMPTY"), "");
    write_file(dir_.file("A.ASC"), kStaleAscii);
    write_file(dir_.file("A.ANS"), kStaleAnsi);
    for (const std::string& name : extra_names()) {
      write_file(dir_.file(name), name);
    }
    request_.echolist = dir_.file("LIST");
    request_.files[kAsciiRow] = dir_.file("A.ASC");
    request_.files[kAnsiRow] = dir_.file("A.ANS");
    name_extras(request_, dir_.path() + "/");
    request_.wait = std::chrono::seconds(0);
  }

  // The request of the two bulletins alone.
  UpdateRequest pair_request() const {
    UpdateRequest request = request_;
    for (std::size_t row : extra_rows()) {
      request.files[row].reset();
    }
    return request;
  }

  // Expects every file to hold what the earlier night left.
  void expect_old_files() const {
    EXPECT_TRUE(read_file(dir_.file("A.ASC")) == kStaleAscii);
    EXPECT_TRUE(read_file(dir_.file("A.ANS")) == kStaleAnsi);
    for (const std::string& name : extra_names()) {
      EXPECT_TRUE(read_file(dir_.file(name)) == name) << name;
    }
  }

  // The hidden files in the folder, before any later run cleans up.
  std::vector<std::string> hidden() const {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(system_path(dir_.path()))) {
      std::string name = utf8_path(entry.path().filename());
      if (name[0] == '.' && !is_output_lock(name)) {
        names.push_back(name);
      }
    }
    return names;
  }

  // The refusal of a list that cannot be weighed against the old ASCII
  // bulletin, which `error` kept from being read.
  std::string unweighed_refusal(int error) const {
    return dir_.file("A.ASC") + ": " + system_error_text(error) +
           ", so the new list cannot be checked against it (--force puts it "
           "in place unchecked)" +
           kKeptWords;
  }

  static bool starts(const std::string& call, const std::string& prefix) {
    return call.rfind(prefix, 0) == 0;
  }

  ScratchDir dir_;
  UpdateRequest request_;
};

// On a first night, a new file that cannot be made, the first or a later
// one, once the record that names it is written: the night stops at
// status 2, as for a folder that takes no file, with the bulletin's name,
// and leaves no bulletin and no hidden file.
TEST_F(DiskTest, AFirstNightsFileThatCannotBeMadeCannotBeOpened) {
  namespace fs = std::filesystem;
  for (const char* name : {"A.ASC", "A.ANS"}) {
    SCOPED_TRACE(name);
    for (const char* old : {"A.ASC", "A.ANS"}) {
      fs::remove(system_path(dir_.file(old)));
    }
    const std::string made = "create " + dir_.file(std::string(".") + name);
    FaultyFiles files;
    files.fail_each([&](const std::string& call) {
      bool staged = starts(call, made + ".") && !starts(call, made + ".commit");
      return staged ? io_error_code() : 0;
    });
    UpdateResult result = update_through(files, pair_request()).result;
    EXPECT_EQ(result.status, kCannotOpen);
    EXPECT_EQ(result.message, dir_.file(name) + ": " +
                                  system_error_text(io_error_code()) +
                                  kKeptWords);
    EXPECT_FALSE(fs::exists(system_path(dir_.file("A.ASC"))));
    EXPECT_FALSE(fs::exists(system_path(dir_.file("A.ANS"))));
    EXPECT_EQ(hidden(), std::vector<std::string>{});
  }
}

// A name that is taken (a leftover that no record names), for a new file
// or for the old file's saved second name, is not tried again: the
// record names another, and the night goes on.
TEST_F(DiskTest, NamesAFileAgainForEachNameThatIsTaken) {
#ifdef _WIN32
  const int taken = ERROR_FILE_EXISTS;
#else
  const int taken = EEXIST;
#endif
  // A new file is made at once where there is no old one to compare with;
  // old files are saved where more than one changes.
  const std::pair<const char*, bool> kMade[] = {{"create ", false},
                                                {"link ", true}};
  for (const auto& [call_word, old] : kMade) {
    SCOPED_TRACE(call_word);
    std::filesystem::remove(system_path(dir_.file("A.ASC")));
    if (old) {
      write_file(dir_.file("A.ASC"), kStaleAscii);
      write_file(dir_.file("A.ANS"), kStaleAnsi);
    }
    const std::string made = call_word + dir_.file(".A.ASC.");
    std::vector<std::string> tried;
    FaultyFiles files;
    files.fail_each([&](const std::string& call) {
      if (!starts(call, made) || call == made + "commit") return 0;
      tried.push_back(call);
      return tried.size() <= 3 ? taken : 0;
    });
    std::string record;
    files.before_each([&](const std::string& call) {
      if (record.empty() && starts(call, "rename ")) {
        record = read_file(dir_.file(".A.ASC.commit"));
      }
    });
    UpdateResult result = update_through(files, pair_request()).result;
    EXPECT_EQ(result.status, kSuccess) << result.message;
    // Each taken name adds the one line that names the next: the record
    // names that file four times, and every other once.
    std::map<std::pair<RecordStep, std::string>, int> named;
    for (const RecordLine& line : parse_record(record).lines) {
      if (!line.file.empty()) ++named[{line.step, line.target}];
    }
    std::vector<int> times;
    for (const auto& [file, count] : named) times.push_back(count);
    std::sort(times.begin(), times.end());
    EXPECT_EQ(times.back(), 4);
    EXPECT_EQ(std::count(times.begin(), times.end(), 1),
              static_cast<std::ptrdiff_t>(times.size()) - 1);
    ASSERT_EQ(tried.size(), 4u);
    std::sort(tried.begin(), tried.end());
    EXPECT_EQ(std::adjacent_find(tried.begin(), tried.end()), tried.end())
        << "a taken name was tried again";
    EXPECT_TRUE(read_file(dir_.file("A.ASC")) == kAsciiBulletin);
    EXPECT_EQ(hidden(), std::vector<std::string>{});
  }
}

// How the old files are saved while the new ones are put in place, and
// which rename fails.
struct SaveCase {
  const char* name;
  bool links;         // a second name can be made; else each is copied
  const char* fails;  // the file whose rename fails
};

class FailedRenameTest : public DiskTest,
                         public ::testing::WithParamInterface<SaveCase> {};

// A rename fails: each file already renamed comes back with its old bytes,
// from a second name or from a copy, no hidden file stays, the saved ones
// not yet needed included, and the line names the file and its reason in
// the usual form.
TEST_P(FailedRenameTest, PutsBackEveryOldFileWhole) {
  namespace fs = std::filesystem;
  // Yesterday's files as the board keeps them: their time, their mode and,
  // where the test may give them away, the board user's.
  std::vector<std::string> names = {"A.ASC", "A.ANS"};
  for (const std::string& name : extra_names()) names.push_back(name);
    // A time with a fraction of a second, which a copy must keep as well.
    // The C runtime under MinGW reads a file's time in whole seconds.
#ifdef _WIN32
  const std::chrono::nanoseconds fraction(0);
#else
  const std::chrono::nanoseconds fraction(123456789);
#endif
  const auto yesterday =
      std::chrono::time_point_cast<std::chrono::seconds>(
          fs::last_write_time(system_path(dir_.file("A.ASC"))) -
          std::chrono::hours(24)) +
      fraction;
  for (const std::string& name : names) {
    fs::last_write_time(system_path(dir_.file(name)), yesterday);
#ifndef _WIN32
    ASSERT_EQ(::chmod(dir_.file(name).c_str(), 0640), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(dir_.file(name).c_str(), 65534, 65534), 0);
    }
#endif
  }
  FaultyFiles files;
  const std::string page = dir_.file(GetParam().fails);
  bool links = GetParam().links;
  files.fail_each([&](const std::string& call) {
    if (!links && starts(call, "link ")) return EPERM;
    bool onto_it = starts(call, "rename ") && call.size() > page.size() &&
                   call.compare(call.size() - page.size() - 1,
                                std::string::npos, " " + page) == 0;
    return onto_it ? io_error_code() : 0;
  });
  UpdateResult result = update_through(files, request_).result;
  EXPECT_EQ(result.status, kCannotReadOrWrite);
  EXPECT_EQ(result.message,
            page + ": " + system_error_text(io_error_code()) + kKeptWords);
  expect_old_files();
  EXPECT_EQ(hidden(), std::vector<std::string>{});
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::last_write_time(system_path(dir_.file(name))) == yesterday)
        << "the old file came back with a new time";
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(dir_.file(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (::geteuid() == 0) {
      EXPECT_EQ(info.st_uid, 65534u);
    }
#endif
  }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, FailedRenameTest,
    ::testing::Values(SaveCase{"FirstWithSecondNames", true, "A.ASC"},
                      SaveCase{"LastWithSecondNames", true, "A.html-fragment"},
                      SaveCase{"FirstWithCopies", false, "A.ASC"},
                      SaveCase{"LastWithCopies", false, "A.html-fragment"}),
    CaseName());

// The record of the commit that cannot be made to last stops the run
// before any rename: without it, a crash would leave a mix for good.
TEST_F(DiskTest, ACommitRecordThatCannotBeSyncedStopsTheRun) {
  FaultyFiles files;
  const std::string record = dir_.file(".A.ASC.commit");
  files.fail_each([&](const std::string& call) {
    return call == "sync " + record ? io_error_code() : 0;
  });
  UpdateResult result = update_through(files, request_).result;
  EXPECT_EQ(result.status, kCannotReadOrWrite);
  EXPECT_EQ(result.message,
            record + ": " + system_error_text(io_error_code()) + kKeptWords);
  for (const std::string& call : files.log()) {
    EXPECT_FALSE(starts(call, "rename ")) << call;
  }
  expect_old_files();
  EXPECT_EQ(hidden(), std::vector<std::string>{});
}

// An old ASCII bulletin that cannot be read cannot vouch for the new list.
TEST_F(DiskTest, AnOldBulletinThatFailsItsFirstReadRefusesTheList) {
  FaultyFiles files;
  bool failed = false;
  files.fail_each([&](const std::string& call) {
    if (failed || call != "read " + dir_.file("A.ASC")) return 0;
    failed = true;
    return io_error_code();
  });
  UpdateResult result = update_through(files, request_).result;
  EXPECT_TRUE(failed) << "the old bulletin was never read";
  EXPECT_EQ(result.status, kCannotOpen);
  EXPECT_EQ(result.message, unweighed_refusal(io_error_code()));
  expect_old_files();
}

// A run with fewer outputs than a crashed one takes the locks of the other
// files that the crashed run's record names (here the ANSI bulletin), as
// their jobs may run now, before it finishes or undoes their part.
TEST_F(DiskTest, TakesTheLocksOfTheFilesACrashedRunsRecordNames) {
  cut_between_renames(dir_);
  UpdateRequest request = pair_request();
  request.echolist = dir_.file("EMPTY");
  request.files[kAnsiRow].reset();
  FaultyFiles files;
  UpdateReport report = update_through(files, request);
  EXPECT_EQ(report.result.status, kLooksIncomplete) << report.result.message;
  EXPECT_NE(report.repaired, "");
  const std::vector<std::string>& log = files.log();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "try_lock " + dir_.file(".A.ANS.lock")),
            1)
      << "the record's ANSI bulletin was not locked";
}

// An old ASCII bulletin that cannot be opened refuses the list before
// anything is made: no file, and no record.
TEST_F(DiskTest, AnOldBulletinThatCannotBeOpenedRefusesTheListFirst) {
  FaultyFiles files;
  files.fail_each([&](const std::string& call) {
    return call == "open_read " + dir_.file("A.ASC") ? io_error_code() : 0;
  });
  UpdateResult result = update_through(files, request_).result;
  EXPECT_EQ(result.status, kCannotOpen);
  EXPECT_EQ(result.message, unweighed_refusal(io_error_code()));
  for (const std::string& call : files.log()) {
    EXPECT_FALSE(starts(call, "create ")) << call;
  }
  expect_old_files();
}

// A crash between the renames left its record, which a share hands back
// eight bytes a read: the next run reads it whole and finishes the commit.
TEST_F(DiskTest, FinishesACommitWhoseRecordIsReadInSmallPieces) {
  cut_between_renames(dir_);
  UpdateRequest request;
  request.echolist = dir_.file("EMPTY");
  request.files[kAsciiRow] = request_.files[kAsciiRow];
  request.files[kAnsiRow] = request_.files[kAnsiRow];
  request.wait = request_.wait;
  FaultyFiles files;
  files.read_at_most(8);
  UpdateReport report = update_through(files, request);
  EXPECT_EQ(report.repaired,
            dir_.file("A.ASC") +
                ": the last update was cut off while it put its new files in "
                "place; they are all in place now");
  EXPECT_EQ(report.result.status, kLooksIncomplete);
  EXPECT_TRUE(read_file(dir_.file("A.ASC")) == kAsciiBulletin);
  EXPECT_TRUE(read_file(dir_.file("A.ANS")) == kAnsiBulletin);
  EXPECT_EQ(hidden(), std::vector<std::string>{});
}

// Two new names turn out to be one file once the first is placed (here a
// second name made for it, as a folder that ignores case makes one), and
// the ASCII bulletin, placed first, cannot be put back. The line says so,
// not that the old bulletins were kept; the saved old one and the record
// stay, and the next run puts the old bulletin back.
TEST_F(DiskTest, KeepsAnOldBulletinThatCannotBePutBackYet) {
  UpdateRequest request = pair_request();
  request.files[kAnsiRow].reset();
  request.files[row_of("--html")] = dir_.file("A.HTM");
  FaultyFiles files;
  bool placed = false;
  files.before_each([&](const std::string& call) {
    if (placed || !starts(call, "sync_folder ")) return;
    std::error_code none;
    if (std::filesystem::exists(system_path(dir_.file("A.ASC"))) &&
        read_file(dir_.file("A.ASC")) == kAsciiBulletin) {
      placed = true;
      std::filesystem::create_hard_link(system_path(dir_.file("A.ASC")),
                                        system_path(dir_.file("A.HTM")), none);
    }
  });
  files.fail_each([&](const std::string& call) {
    return starts(call, "rename " + dir_.file(".A.ASC.old-")) ? io_error_code()
                                                              : 0;
  });
  UpdateReport report = update_through(files, request);
  ASSERT_TRUE(placed);
  EXPECT_EQ(report.result.status, kCannotReadOrWrite);
  EXPECT_EQ(report.result.message,
            dir_.file("A.HTM") +
                ": is the ASCII bulletin under another name; " +
                dir_.file("A.ASC") + " could not be put back (" +
                system_error_text(io_error_code()) +
                "): it is new while the others are old");
  std::filesystem::remove(system_path(dir_.file("A.HTM")));
  request.files[row_of("--html")].reset();
  request.echolist = dir_.file("EMPTY");
  FaultyFiles next_files;
  UpdateReport next = update_through(next_files, request);
  EXPECT_EQ(next.repaired,
            dir_.file("A.ASC") +
                ": the last update was cut off while it put the old files "
                "back; they are all back now");
  EXPECT_TRUE(read_file(dir_.file("A.ASC")) == kStaleAscii);
  EXPECT_EQ(hidden(), std::vector<std::string>{});
}

// The rename of the ANSI bulletin fails, and so does the putting back of
// the ASCII one placed before it: the line names both, with each reason,
// and the next run puts the old bulletin back.
TEST_F(DiskTest, TellsARenameThatFailedWithAFileThatCannotBePutBack) {
  UpdateRequest request = pair_request();
  FaultyFiles files;
  files.fail_each([&](const std::string& call) {
    bool ansi = starts(call, "rename " + dir_.file(".A.ANS.rec-"));
    bool back = starts(call, "rename " + dir_.file(".A.ASC.old-"));
    return ansi || back ? io_error_code() : 0;
  });
  UpdateReport report = update_through(files, request);
  const std::string error = system_error_text(io_error_code());
  EXPECT_EQ(report.result.status, kCannotReadOrWrite);
  EXPECT_EQ(report.result.message,
            dir_.file("A.ANS") + ": " + error + "; " + dir_.file("A.ASC") +
                " could not be put back (" + error + "): it is new while " +
                dir_.file("A.ANS") + " is old");
  request.echolist = dir_.file("EMPTY");
  FaultyFiles next_files;
  UpdateReport next = update_through(next_files, request);
  EXPECT_EQ(next.result.status, kLooksIncomplete);
  EXPECT_TRUE(read_file(dir_.file("A.ASC")) == kStaleAscii);
  EXPECT_TRUE(read_file(dir_.file("A.ANS")) == kStaleAnsi);
  EXPECT_EQ(hidden(), std::vector<std::string>{});
}

// A repair that cannot be made (a rename or a removal of the record's
// files fails) stops the run with the step that could not be finished,
// and leaves the record and its files for a later run.
TEST_F(DiskTest, TellsARepairThatCannotBeFinished) {
  struct Cut {
    void (*leave)(const ScratchDir&);
    const char* call;
    const char* target;
    const char* step;
  };
  const Cut cuts[] = {
      {cut_between_renames, "rename ", "A.ANS", "put its new files in place"},
      {cut_while_undone, "remove ", "A.ASC", "put the old files back"},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.step);
    for (const std::string& name : hidden()) {
      std::filesystem::remove(system_path(dir_.file(name)));
    }
    cut.leave(dir_);
    std::vector<std::string> left = hidden();
    UpdateRequest request = request_;
    request.echolist = dir_.file("EMPTY");
    FaultyFiles files;
    std::string failing = cut.call;
    files.fail_each([&](const std::string& call) {
      return call.rfind(failing, 0) == 0 ? io_error_code() : 0;
    });
    UpdateReport report = update_through(files, request);
    EXPECT_EQ(report.result.status, kCannotReadOrWrite);
    EXPECT_EQ(report.result.message,
              dir_.file(cut.target) + ": " +
                  system_error_text(io_error_code()) +
                  "; the last update was cut off while it " + cut.step +
                  ", and cannot be finished");
    EXPECT_EQ(hidden(), left);
  }
}

// The next run removes the files that a crashed run's record names, and
// their removals last in their folder before the record goes: a power
// cut in between must not bring back a file that no record names.
TEST_F(DiskTest, SyncsTheRemovalsOfARecordsFilesBeforeTheRecord) {
  cut_between_renames(dir_);
  UpdateRequest request = pair_request();
  request.echolist = dir_.file("EMPTY");
  FaultyFiles files;
  UpdateReport report = update_through(files, request);
  EXPECT_EQ(report.result.status, kLooksIncomplete);
  const std::vector<std::string>& log = files.log();
  auto record =
      std::find(log.begin(), log.end(), "remove " + dir_.file(".A.ASC.commit"));
  ASSERT_NE(record, log.end());
  auto saved = std::find(log.begin(), record,
                         "remove " + dir_.file(".A.ASC.old-ghijkl"));
  ASSERT_NE(saved, record) << "the saved file was not removed first";
  // One sync of the folder makes all its removals last, and no other
  // folder is synced for them.
  std::vector<std::string> synced;
  std::copy_if(
      saved, record, std::back_inserter(synced),
      [](const std::string& call) { return starts(call, "sync_folder "); });
  EXPECT_EQ(synced,
            std::vector<std::string>{"sync_folder " + dir_.path() + "/"})
      << "the removal was not made to last before the record's, or a "
         "folder was synced more than once or for no file";
}

// A recovery whose removals cannot be made to last stops the run, with
// the record kept for the next run, and says so without claiming that the
// old bulletins were kept: the crashed run's renames are done.
TEST_F(DiskTest, KeepsTheRecordWhenItsRemovalsCannotLast) {
  cut_between_renames(dir_);
  UpdateRequest request = pair_request();
  request.echolist = dir_.file("EMPTY");
  FaultyFiles files;
  const std::string folder = "sync_folder " + dir_.path() + "/";
  files.fail_each([&](const std::string& call) {
    return call == folder ? io_error_code() : 0;
  });
  UpdateReport report = update_through(files, request);
  EXPECT_EQ(report.result.status, kCannotReadOrWrite);
  EXPECT_EQ(report.result.message,
            dir_.file(".A.ASC.commit") + ": " +
                system_error_text(io_error_code()) +
                "; the files that the last update left cannot be removed for "
                "good, and its record stays for the next run");
  EXPECT_EQ(hidden(), std::vector<std::string>{".A.ASC.commit"});
  EXPECT_TRUE(read_file(dir_.file("A.ANS")) == kAnsiBulletin);
}

// Moves the time of the file at `path` to the start of its second, or
// `micros` microseconds past it. The C++ library of the Windows build sets
// whole seconds only, so there the system's own call does it.
void set_within_second(const std::string& path, int micros) {
#ifdef _WIN32
  HANDLE file = CreateFileW(system_path(path).c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME time{};
  ASSERT_NE(GetFileTime(file, nullptr, nullptr, &time), 0);
  ULARGE_INTEGER ticks{};  // of 100 ns
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  ticks.QuadPart -= ticks.QuadPart % 10000000u;
  ticks.QuadPart += static_cast<ULONGLONG>(micros) * 10u;
  time.dwLowDateTime = ticks.LowPart;
  time.dwHighDateTime = ticks.HighPart;
  EXPECT_NE(SetFileTime(file, nullptr, nullptr, &time), 0);
  CloseHandle(file);
#else
  namespace fs = std::filesystem;
  auto second = std::chrono::time_point_cast<std::chrono::seconds>(
      fs::last_write_time(path));
  fs::last_write_time(path, second + std::chrono::microseconds(micros));
#endif
}

// A list rewritten in place within the same second, at the same size, is
// told apart by the fraction of its time.
TEST_F(DiskTest, SeesAListRewrittenWithinTheSameSecond) {
  set_within_second(dir_.file("LIST"), 0);
  FaultyFiles files;
  bool rewritten = false;
  files.before_each([&](const std::string& call) {
    if (rewritten || !starts(call, "create ")) return;
    rewritten = true;
    std::string other = kEcholist;
    other[other.find("GAMES")] = 'N';
    write_file(dir_.file("LIST"), other);
    set_within_second(dir_.file("LIST"), 1);
  });
  UpdateResult result = update_through(files, request_).result;
  EXPECT_EQ(result.status, kLooksIncomplete);
  EXPECT_EQ(result.message, dir_.file("LIST") +
                                ": the new list changed while it was read" +
                                kKeptWords);
  expect_old_files();
}

INSTANTIATE_TEST_SUITE_P(
    Walks, UpdateFaultTest,
    ::testing::Values(
        WalkCase{"TwoFail", Fault::kFail, true, true},
        WalkCase{"TwoCrash", Fault::kCrash, true, true},
        WalkCase{"FirstNightTwoCrash", Fault::kCrash, true, false},
        WalkCase{"FirstNightTwoFail", Fault::kFail, true, false},
        WalkCase{"WithPageFail", Fault::kFail, true, true, true},
        WalkCase{"WithPageCrash", Fault::kCrash, true, true, true},
        WalkCase{"TwoFoldersFail", Fault::kFail, true, true, false, true},
        WalkCase{"TwoFoldersCrash", Fault::kCrash, true, true, false, true},
        WalkCase{"OneFail", Fault::kFail, false, true},
        WalkCase{"OneCrash", Fault::kCrash, false, true}),
    CaseName());

// The layouts of a commit of several files, each walked once.
const WalkCase kCommits[] = {
    {"Two", Fault::kCrash, true, true},
    {"FirstNightTwo", Fault::kCrash, true, false},
    {"WithPage", Fault::kCrash, true, true, true},
    {"TwoFolders", Fault::kCrash, true, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(
    Walks, PowerCutTest,
    ::testing::Values(kCommits[0], kCommits[1], kCommits[2], kCommits[3],
                      WalkCase{"One", Fault::kCrash, false, true}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(Walks, FailedCommitTest, ::testing::ValuesIn(kCommits),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Walks, FailThenPowerCutTest,
                         ::testing::ValuesIn(kCommits), CaseName());

}  // namespace
}  // namespace korvant
