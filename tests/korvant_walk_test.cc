// Walks a fault over every file-system call of a whole korvant run: each
// call in turn fails, or the process "crashes" there. A failed run must
// end as its status says: 0 with both bulletins whole, 2 with every file as
// it was, 3 with the file that failed named and the other bulletin whole.
// A crash leaves each bulletin as it was or partly written, and nothing
// else.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "console/console.h"
#include "support/case_name.h"
#include "support/faulty_files.h"
#include "support/memory_streams.h"
#include "support/program_fixture.h"
#include "support/scratch_dir.h"

namespace korvant {
namespace {

using namespace korvant::test;

struct WalkLayout {
  const char* name;
  bool ansi;      // both bulletins, not the ASCII one alone
  bool old_pair;  // bulletins from an earlier run stand there
};

// What one run said and left.
struct WalkRun {
  int status = 0;
  std::string console;
};

class KorvantWalkTest : public ::testing::TestWithParam<WalkLayout> {
 protected:
  void fresh_folder() {
    dir_ = std::make_unique<ScratchDir>();
    write_file(file("LIST"), kEcholist);
    if (GetParam().old_pair) {
      write_file(file("A.ASC"), kStaleAscii);
      write_file(file("A.ANS"), kStaleAnsi);
    }
  }

  std::string file(const std::string& name) const { return dir_->file(name); }

  WalkRun run(Disk& disk) {
    std::vector<std::string> args = {"korvant", file("LIST"), file("A.ASC")};
    if (GetParam().ansi) args.push_back(file("A.ANS"));
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    MemorySink console_bytes;
    MemorySink standard_output;
    WalkRun run;
    {
      Console console(console_bytes, false);
      run.status =
          run_command_line(console, standard_output,
                           static_cast<int>(argv.size()), argv.data(), disk);
      console.finish();
    }
    run.console = console_bytes.bytes;
    return run;
  }

  // The calls of a run without a fault.
  int calls_of_a_good_run() {
    fresh_folder();
    FaultyFiles files;
    EXPECT_EQ(run(files).status, 0);
    return files.calls();
  }

  // What `name` holds, or nothing when it is missing.
  std::optional<std::string> held(const std::string& name) const {
    return file_bytes(file(name));
  }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry :
         std::filesystem::directory_iterator(system_path(dir_->path()))) {
      found.push_back(utf8_path(entry.path().filename()));
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // The files of the folder once a run is through, in order.
  std::vector<std::string> names_of_a_whole_run() const {
    std::vector<std::string> all = {"A.ASC", "LIST"};
    if (GetParam().ansi || GetParam().old_pair)
      all.insert(all.begin(), "A.ANS");
    return all;
  }
  // No file but those of a whole run.
  void expect_no_file_of_its_own() const {
    std::vector<std::string> left = names();
    std::vector<std::string> whole = names_of_a_whole_run();
    EXPECT_TRUE(
        std::includes(whole.begin(), whole.end(), left.begin(), left.end()))
        << "a file of its own is left";
  }

  // Every file as it was before the run.
  void expect_as_it_was() const {
    EXPECT_EQ(held("LIST"), kEcholist);
    std::optional<std::string> ascii, ansi;
    if (GetParam().old_pair) {
      ascii = kStaleAscii;
      ansi = kStaleAnsi;
    }
    EXPECT_EQ(held("A.ASC"), ascii) << "the ASCII bulletin was touched";
    EXPECT_EQ(held("A.ANS"), ansi) << "the ANSI bulletin was touched";
  }

  // A bulletin as it was, or some of the new one's bytes from the start.
  void expect_as_it_was_or_partly_written(const std::string& name,
                                          const std::string& stale,
                                          const std::string& whole) const {
    std::optional<std::string> bytes = held(name);
    if (!bytes) {
      EXPECT_FALSE(GetParam().old_pair) << name << " is gone";
      return;
    }
    bool old = GetParam().old_pair && *bytes == stale;
    bool part = whole.compare(0, bytes->size(), *bytes) == 0;
    EXPECT_TRUE(old || part)
        << name << " holds other bytes: " << visible(bytes->substr(0, 200));
  }

  std::unique_ptr<ScratchDir> dir_;
};

// The file that a call of the double names, as in "write /tmp/x/A.ASC".
std::string file_of(const std::string& call) {
  return call.substr(call.find(' ') + 1);
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool says(const std::string& console, const std::string& what) {
  return console.find(what) != std::string::npos;
}

TEST_P(KorvantWalkTest, EndsAsItsStatusSaysWhicheverCallFails) {
  const int calls = calls_of_a_good_run();
  const std::string ansi_rule =
      crlf("\n" + kClosingColour + bars(79) + kReset + "\n");
  for (int at = 1; at <= calls; ++at) {
    fresh_folder();
    FaultyFiles files(Fault::kFail, at, io_error_code());
    WalkRun result = run(files);
    ASSERT_TRUE(files.struck());
    const std::string call = files.log()[static_cast<std::size_t>(at - 1)];
    const std::string failed = file_of(call);
    SCOPED_TRACE("call " + std::to_string(at) + ": " + call + "; console " +
                 visible(result.console));
    expect_no_file_of_its_own();
    EXPECT_EQ(held("LIST"), kEcholist);
    switch (result.status) {
      case 0:
        // A lock that a share cannot take leaves the file unlocked, and a
        // list that cannot be measured is read without its percentage.
        EXPECT_TRUE(starts_with(call, "lock ") ||
                    call == "status " + file("LIST") ||
                    call == "close " + file("LIST"))
            << "a failure told as success";
        EXPECT_EQ(held("A.ASC"), kAsciiBulletin);
        if (GetParam().ansi) {
          EXPECT_EQ(held("A.ANS"), kAnsiBulletin);
        }
        EXPECT_TRUE(says(result.console, kThankYou));
        break;
      case 2:
        EXPECT_TRUE(says(result.console, cannot("Open", failed)));
        expect_as_it_was();
        break;
      case 3:
        if (starts_with(call, "read ")) {
          EXPECT_TRUE(says(result.console, cannot("Read", file("LIST"))));
          EXPECT_EQ(held("A.ASC"),
                    golden_ascii_header() + crlf("\n" + bars(79) + "\n"));
          if (GetParam().ansi) {
            EXPECT_EQ(held("A.ANS"), golden_ansi_header() + ansi_rule);
          }
          break;
        }
        EXPECT_TRUE(says(result.console, cannot("Write", failed)));
        if (failed != file("A.ASC")) {
          EXPECT_EQ(held("A.ASC"), kAsciiBulletin);
        }
        if (GetParam().ansi && failed != file("A.ANS")) {
          EXPECT_EQ(held("A.ANS"), kAnsiBulletin);
        }
        break;
      default:
        ADD_FAILURE() << "status " << result.status;
    }
  }
}

// The list is looked at twice: for its size, which only the percentage
// needs, and for what it is, which keeps a bulletin from being the list
// itself. Without the second, korvant refuses the list, making nothing.
TEST_P(KorvantWalkTest, RefusesAListThatCannotBeToldApart) {
  fresh_folder();
  FaultyFiles good;
  ASSERT_EQ(run(good).status, 0);
  std::vector<int> looks;
  for (std::size_t at = 0; at < good.log().size(); ++at) {
    if (good.log()[at] == "status " + file("LIST")) {
      looks.push_back(static_cast<int>(at) + 1);
    }
  }
  int refused = 0;
  for (int at : looks) {
    fresh_folder();
    FaultyFiles files(Fault::kFail, at, io_error_code());
    WalkRun result = run(files);
    SCOPED_TRACE("status of the list failing at call " + std::to_string(at));
    if (result.status == 0) continue;
    ++refused;
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(says(result.console, cannot("Open", file("LIST"))));
    expect_as_it_was();
  }
  EXPECT_EQ(refused, 1) << "of " << looks.size() << " looks at the list";
}

TEST_P(KorvantWalkTest, LeavesEachBulletinAsItWasOrPartlyWrittenAtACrash) {
  const int calls = calls_of_a_good_run();
  for (int at = 1; at <= calls; ++at) {
    fresh_folder();
    FaultyFiles files(Fault::kCrash, at);
    (void)run(files);
    SCOPED_TRACE("crash at call " + std::to_string(at) + ": " +
                 files.log()[static_cast<std::size_t>(at - 1)]);
    expect_no_file_of_its_own();
    EXPECT_EQ(held("LIST"), kEcholist);
    expect_as_it_was_or_partly_written("A.ASC", kStaleAscii, kAsciiBulletin);
    if (GetParam().ansi) {
      expect_as_it_was_or_partly_written("A.ANS", kStaleAnsi, kAnsiBulletin);
    } else {
      EXPECT_EQ(held("A.ANS"), GetParam().old_pair
                                   ? std::optional<std::string>(kStaleAnsi)
                                   : std::nullopt);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KorvantWalkTest,
    ::testing::Values(WalkLayout{"Both", true, false},
                      WalkLayout{"BothOverOld", true, true},
                      WalkLayout{"Ascii", false, false},
                      WalkLayout{"AsciiOverOld", false, true}),
    CaseName());

}  // namespace
}  // namespace korvant
