// What the end-to-end tests share: the programs as the build made them, a
// small fixture echolist with its bulletins and console checked by hand,
// and a scratch folder to run in.
#ifndef KORVANT_TESTS_SUPPORT_PROGRAM_FIXTURE_H_
#define KORVANT_TESTS_SUPPORT_PROGRAM_FIXTURE_H_

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "support/bytes.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/samples.h"
#include "support/scratch_dir.h"
#include "support/system_path.h"

namespace korvant::test {

// The programs under test: the static builds of the tarballs instead when
// the tests run as their "static:" list.
#ifdef KORVANT_STATIC_BINARY
const std::string kBinary = absolute_path(
    testing_static_programs() ? KORVANT_STATIC_BINARY : KORVANT_BINARY);
const std::string kUpdateBinary =
    absolute_path(testing_static_programs() ? KORVANT_STATIC_UPDATE_BINARY
                                            : KORVANT_UPDATE_BINARY);
#else
const std::string kBinary = absolute_path(KORVANT_BINARY);
const std::string kUpdateBinary = absolute_path(KORVANT_UPDATE_BINARY);
#endif
// The words that start the program: the binary, behind the emulator that
// runs it in a cross build.
const std::vector<std::string> kCommand = program_command(kBinary);

const std::vector<std::string> kUpdateCommand = program_command(kUpdateBinary);

// `args` after the words that start the program.
inline std::vector<std::string> with_program(std::vector<std::string> args) {
  args.insert(args.begin(), kCommand.begin(), kCommand.end());
  return args;
}

// `args` after the words that start korvant-update.
inline std::vector<std::string> with_update(std::vector<std::string> args) {
  args.insert(args.begin(), kUpdateCommand.begin(), kUpdateCommand.end());
  return args;
}
const std::string kSource = absolute_path(KORVANT_SOURCE_DIR);

// The product as the closing message and --version name it, from the
// project's one version number.
const std::string kProduct = "KORVANT " KORVANT_PROJECT_VERSION;
const std::string kThankYou =
    "\n\n\rThank You For Using " + kProduct + "\n\n\r";
const std::string kUsage =
    "\n\n\rInsuffecient Parameters"
    "\n\r\aKORVANT <ECHOLIST> <ASCII BULLETIN> <ANSI BULLETIN>"
    "\n\rie. KORVANT C:\\GT\\ECHOLIST.BBS D:\\GENERAL\\24  D:\\GENERAL\\24.CBS"
    "\n\n\r";

inline std::string cannot(const std::string& what, const std::string& path) {
  return "\a\a\n\n\rCannot " + what + " " + path + "\n\n\r";
}

// korvant-update's one line on standard error when it kept the old pair.
inline std::string kept(const std::string& line) {
  return "korvant-update: " + line + "; the old bulletins were kept\n";
}

// The fixture echolist: a 16-byte preamble, then four body lines ending at
// bytes 95, 176, 188 and 204 of 205 (0x1A last).
const std::string kEcholist = "Echolist\r\nE##/\r\n" + kEntry + "\r\n" +
                              bars(79) + "\r\n" + "  Regional\r\n" +
                              "FA/0001f GAMES\r\n" + "\x1A";
// Earlier runs' bulletins, which a refused run must leave as they are.
const std::string kStaleAscii(100000, 'x');
const std::string kStaleAnsi(100000, 'y');

const std::string kProgress =
    "\rPercent Complete: 46%\rPercent Complete: 86%"
    "\rPercent Complete: 92%\rPercent Complete: 100%";

const std::string kAsciiBulletin =
    golden_ascii_header() +
    crlf(kEntry + "\n" + bars(79) + "\n" + "  Regional\n" + "FA/0001f GAMES" +
         std::string(59, ' ') + "\n" + "\n" + bars(79) + "\n");

const std::string kAnsiBulletin =
    golden_ansi_header() +
    crlf(kEchoIdColour + "E01/001" + kBlink + "*" + kReset + kConferenceColour +
         " GT NETWORK ANNOUNCEMENTS    " + kSponsorColour +
         " Ada Kowalski     " + kNetNodeColour + " 001/001" + kStatusColour +
         " NEW      " + kCategoryColour + " GTN\n" + kRuleColour + bars(79) +
         "\n" + kTextColour + "  Regional\n" + kEchoIdColour + "FA/0001" +
         kBlink + "f" + kReset + kConferenceColour + " GAMES" +
         std::string(23, ' ') + kSponsorColour + std::string(18, ' ') +
         kNetNodeColour + std::string(8, ' ') + kStatusColour +
         std::string(10, ' ') + kCategoryColour + "\n" + "\n" + kClosingColour +
         bars(79) + kReset + "\n");

const std::string kConverted = kStandby + kProgress + kThankYou;

// What a first night's crash leaves while it undoes a failed commit: its
// new ASCII bulletin in place, the new ANSI one beside no old one, and
// the record that says to take them back.
inline void cut_while_undone(const ScratchDir& dir) {
  write_file(dir.file("A.ASC"), kAsciiBulletin);
  write_file(dir.file(".A.ANS.rec-abcdef"), kAnsiBulletin);
  write_file(
      dir.file(".A.ASC.commit"),
      record_lines({{"added", dir.file("A.ASC"), dir.file(".A.ASC.rec-mnopqr")},
                    {"added", dir.file("A.ANS"), dir.file(".A.ANS.rec-abcdef")},
                    {"commit"},
                    {"undo"}}));
  write_file(dir.file(".A.ASC.lock"), "");
}

// What a crash between the two renames leaves: the new ASCII bulletin in
// place, the new ANSI one beside the old, the old ASCII one kept and the
// record that the commit had begun. The files lie in `folder` of `dir`,
// which the record names as `seen_as` (the folder through a mount).
inline void cut_between_renames_in(const ScratchDir& dir,
                                   const std::string& folder,
                                   const std::string& seen_as) {
  auto in = [&](const char* name) { return dir.file(folder + name); };
  auto named = [&](const char* name) { return dir.file(seen_as + name); };
  write_file(in("A.ASC"), kAsciiBulletin);
  write_file(in("A.ANS"), kStaleAnsi);
  write_file(in(".A.ANS.rec-abcdef"), kAnsiBulletin);
  write_file(in(".A.ASC.old-ghijkl"), kStaleAscii);
  write_file(
      in(".A.ASC.commit"),
      record_lines({{"new", named("A.ASC"), named(".A.ASC.rec-mnopqr")},
                    {"new", named("A.ANS"), named(".A.ANS.rec-abcdef")},
                    {"saved", named("A.ASC"), named(".A.ASC.old-ghijkl")},
                    {"commit"}}));
  write_file(in(".A.ASC.lock"), "");
}

// The same, in `dir` itself.
inline void cut_between_renames(const ScratchDir& dir) {
  cut_between_renames_in(dir, "", "");
}

// True for the hidden lock, `.NAME.lock`, that an update keeps beside each
// file that it writes.
inline bool is_output_lock(const std::string& name) {
  const std::string end = ".lock";
  return name.size() > end.size() + 1 && name[0] == '.' &&
         name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// What a case expects of a file: its bytes, none for a file that must be
// missing, and what they are, as "the old bulletin".
struct ExpectedFile {
  std::optional<std::string> bytes;
  const char* label;
};

// The row of `table` for `state`, a case's name for what a file holds.
template <typename State, std::size_t N>
ExpectedFile expected_as(State state,
                         const std::pair<State, ExpectedFile> (&table)[N]) {
  for (const auto& row : table) {
    if (row.first == state) return row.second;
  }
  return ExpectedFile{std::nullopt, "missing"};
}

// One run of the program in a scratch directory holding LIST.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { write_file(dir_.file("LIST"), kEcholist); }

  ProgramRun run(const std::vector<std::string>& args) {
    return run_program(with_program(args), dir_.path());
  }

  ProgramRun run_update(const std::vector<std::string>& args) {
    return run_program(with_update(args), dir_.path());
  }

  // Names of the files in the directory, LIST and hidden ones included,
  // sorted; but the hidden lock (`.NAME.lock`) that an update keeps beside
  // each file it writes, which its own test looks at.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const std::string& name : all_files()) {
      if (!is_output_lock(name)) names.push_back(name);
    }
    return names;
  }

  // Every name in the directory, sorted.
  std::vector<std::string> all_files() const {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(system_path(dir_.path()))) {
      names.push_back(utf8_path(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

#ifndef _WIN32
  // Runs the program through `sh -c command`, in which the program and its
  // arguments are "$0" "$@".
  ProgramRun run_in_shell(const std::string& command,
                          std::vector<std::string> args, bool update = false) {
    args =
        update ? with_update(std::move(args)) : with_program(std::move(args));
    args.insert(args.begin(), {"/bin/sh", "-c", command});
    return run_program(args, dir_.path());
  }

  // Runs the program with `cat LIST |` as its standard input.
  ProgramRun run_after_pipe(std::vector<std::string> args) {
    return run_in_shell("cat LIST | exec \"$0\" \"$@\"", std::move(args));
  }
#endif

  std::string file(const std::string& name) const {
    return read_file(dir_.file(name));
  }

  // Expects file `name` to hold what `expected` says.
  void expect_file(const std::string& name,
                   const ExpectedFile& expected) const {
    SCOPED_TRACE(name);
    std::string bytes = file(name);
    if (!expected.bytes) {
      EXPECT_EQ(bytes, "<missing>") << "it should not be there";
    } else if (bytes != *expected.bytes) {
      ADD_FAILURE() << "it is not " << expected.label << ": holds "
                    << bytes.size() << " bytes, not " << expected.bytes->size()
                    << "; it starts " << visible(bytes.substr(0, 300))
                    << ", not " << visible(expected.bytes->substr(0, 300));
    }
  }

#ifndef _WIN32
  // Holds the lock file `name` in the scratch folder as another update
  // would, until the descriptor returned is closed.
  int hold_lock(const std::string& name) const {
    int lock =
        ::open(dir_.file(name).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(lock, 0) << name;
    EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << name;
    return lock;
  }

  // Says when a live run has come to the moment a test waits for.
  using Ready = std::function<bool(LiveProgram&)>;

  // A Ready for the moment the console shows "Standby": the header is
  // written, and the run waits on its list.
  static bool shows_standby(LiveProgram& program) {
    return program.wait_for(kStandby, std::chrono::seconds(10));
  }

  // Runs `argv`, its standard input held by the test, and sends it
  // `signal` once `ready`; `on_terminal` puts its standard error on a
  // pseudo-terminal.
  ProgramRun interrupt(const std::vector<std::string>& argv, int signal,
                       bool on_terminal, const Ready& ready) {
    LiveProgram program(argv, dir_.path(), on_terminal);
    EXPECT_TRUE(ready(program)) << "the run never came to the signal";
    program.send(signal);
    return program.finish();
  }

  // Runs `this_run` while another run, `other` (which reads its list on
  // /dev/stdin), holds the bulletins from the moment `ready` says so. The
  // other is then given `list` and must end with status 0: by `release`,
  // which `this_run` may call itself, or else after it.
  ProgramRun beside_another(
      const std::vector<std::string>& other, const std::string& list,
      const Ready& ready,
      const std::function<ProgramRun(const std::function<void()>& release)>&
          this_run) {
    LiveProgram holder(other, dir_.path(), false);
    EXPECT_TRUE(ready(holder)) << "the other run never started";
    bool released = false;
    auto release = [&] {
      if (released) return;
      released = true;
      holder.feed(list);
      EXPECT_EQ(holder.finish().status, 0) << "the other run";
    };
    ProgramRun result = this_run(release);
    release();
    return result;
  }
#endif

  ScratchDir dir_;
};

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_PROGRAM_FIXTURE_H_
