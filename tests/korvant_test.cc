// Runs korvant with each kind of command line and checks every byte it
// leaves behind: both bulletins, the console stream and the exit status.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"
#include "support/listings.h"
#include "support/program_fixture.h"
#include "support/run_program.h"
#include "support/samples.h"
#include "support/system_path.h"

namespace korvant {
namespace {

using namespace korvant::test;
namespace fs = std::filesystem;

TEST(FixtureTest, BulletinsHaveHandCountedSizes) {
  // On disk: header 2,074 / 2,721 bytes; body lines 79 + 81 + 12 + 75,
  // with 54 bytes of colour on each entry and 7 on the rule and the text
  // line in the ANSI bulletin; closing rule 83 / 94.
  EXPECT_EQ(kEcholist.size(), 205u);
  EXPECT_EQ(kAsciiBulletin.size(), 2074u + 247u + 83u);
  EXPECT_EQ(kAnsiBulletin.size(), 2721u + (247u + 2 * 54u + 2 * 7u) + 94u);
}

struct ArgumentsCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string console;
  std::vector<std::string> files;  // directory contents afterwards
  bool ascii;                      // A.ASC holds the ASCII bulletin
  bool ansi;                       // A.ANS holds the ANSI bulletin
};

class ArgumentsTest : public ProgramTest,
                      public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(ArgumentsTest, RunsAsTheCommandLineSays) {
  const ArgumentsCase& c = GetParam();
  ProgramRun result = run(c.args);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(visible(result.err), visible(c.console));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(files(), c.files);
  if (c.ascii) {
    EXPECT_EQ(visible(file("A.ASC")), visible(kAsciiBulletin));
  }
  if (c.ansi) {
    EXPECT_EQ(visible(file("A.ANS")), visible(kAnsiBulletin));
  }
  EXPECT_EQ(file("LIST"), kEcholist);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ArgumentsTest,
    ::testing::Values(
        ArgumentsCase{"NoArguments", {}, 1, kUsage,
                      {"LIST"}, false, false},
        ArgumentsCase{"OnlyEcholist", {"LIST"}, 0, kConverted,
                      {"LIST"}, false, false},
        ArgumentsCase{"EcholistAndAscii", {"LIST", "A.ASC"}, 0, kConverted,
                      {"A.ASC", "LIST"}, true, false},
        ArgumentsCase{"AllThree", {"LIST", "A.ASC", "A.ANS"}, 0, kConverted,
                      {"A.ANS", "A.ASC", "LIST"}, true, true},
        ArgumentsCase{"FiveArguments", {"LIST", "A.ASC", "A.ANS", "X", "Y"}, 0,
                      kConverted, {"A.ANS", "A.ASC", "LIST"}, true, true},
        ArgumentsCase{"EmptyAsciiPath", {"LIST", ""}, 2, cannot("Open", ""),
                      {"LIST"}, false, false}),
    CaseName());
// clang-format on

// --help and --version alone on the line; any other use of those words is a
// path as before.
struct InformationCase {
  const char* name;
  std::vector<std::string> args;
  std::string out_starts_with;
};

class InformationTest : public ProgramTest,
                        public ::testing::WithParamInterface<InformationCase> {
};

TEST_P(InformationTest, PrintsToStandardOutputOnly) {
  ProgramRun result = run(GetParam().args);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.substr(0, GetParam().out_starts_with.size()),
            GetParam().out_starts_with);
  ASSERT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.back(), '\n');
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_EQ(files(), std::vector<std::string>{"LIST"});
}

INSTANTIATE_TEST_SUITE_P(
    Options, InformationTest,
    ::testing::Values(InformationCase{"Help",
                                      {"--help"},
                                      "Usage: korvant ECHOLIST [ASCII-BULLETIN "
                                      "[ANSI-BULLETIN]]\n"},
                      InformationCase{
                          "Version", {"--version"}, kProduct + "\n"}),
    CaseName());

// The golden texts are written out by hand, with @VERSION@ for the
// project's one version number.
std::string golden_text(const std::string& name) {
  std::string text = read_file(kSource + "/tests/golden/" + name);
  std::size_t at = text.find("@VERSION@");
  if (at != std::string::npos) text.replace(at, 9, KORVANT_PROJECT_VERSION);
  return text;
}

struct WholeTextCase {
  const char* name;
  bool update;  // korvant-update rather than korvant
  const char* option;
  const char* golden;
};

class WholeTextTest : public ProgramTest,
                      public ::testing::WithParamInterface<WholeTextCase> {};

TEST_P(WholeTextTest, PrintsTheDocumentedTextWhole) {
  const WholeTextCase& c = GetParam();
  ProgramRun result = c.update ? run_update({c.option}) : run({c.option});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, golden_text(c.golden));
}

INSTANTIATE_TEST_SUITE_P(
    Options, WholeTextTest,
    ::testing::Values(
        WholeTextCase{"Help", false, "--help", "korvant-help.txt"},
        WholeTextCase{"Version", false, "--version", "korvant-version.txt"},
        WholeTextCase{"UpdateHelp", true, "--help", "korvant-update-help.txt"},
        WholeTextCase{"UpdateVersion", true, "--version",
                      "korvant-update-version.txt"}),
    CaseName());

TEST_F(ProgramTest, HelpNamesEveryExitStatusAndNoColor) {
  std::string help = run({"--help"}).out;
  for (const char* text :
       {"ECHOLIST", "ASCII-BULLETIN", "ANSI-BULLETIN", "NO_COLOR", "\n  0  ",
        "\n  1  ", "\n  2  ", "\n  3  "}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

TEST_F(ProgramTest, VersionNamesTheLicenceAndItsWarranty) {
  std::string version = run({"--version"}).out;
  for (const char* text : {"\nCopyright (c) 2026 The KORVANT authors\n",
                           "License MIT", "NO WARRANTY"}) {
    EXPECT_NE(version.find(text), std::string::npos) << text;
  }
}

TEST_F(ProgramTest, OptionWordsAmongOtherArgumentsArePaths) {
  ProgramRun result = run({"--help", "A.ASC"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(visible(result.err), visible(cannot("Open", "--help")));
  EXPECT_EQ(result.out, "");

  write_file(dir_.file("--version"), kEcholist);
  result = run({"./--version", "A.ASC"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(visible(result.err), visible(kConverted));
  EXPECT_EQ(file("A.ASC"), kAsciiBulletin);
}

#ifndef _WIN32
// --help and --version with nowhere to put their text: standard output
// closed, on a full disk, or a pipe whose reader has gone (where a program
// that did not ignore SIGPIPE would die of it). Each program says so and
// ends with status 3.
TEST_F(ProgramTest, InformationWithNowhereToGoFails) {
  struct Nowhere {
    const char* name;
    const char* shell;  // runs the program, or empty for the gone reader
  };
  std::vector<Nowhere> places = {{"closed", "exec \"$0\" \"$@\" >&-"},
                                 {"reader gone", ""}};
#ifdef __linux__
  places.push_back({"full disk", "exec \"$0\" \"$@\" >/dev/full"});
#endif
  for (const Nowhere& place : places) {
    for (bool update : {false, true}) {
      for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(std::string(place.name) + (update ? " update " : " ") +
                     option);
        ProgramRun result =
            *place.shell != '\0'
                ? run_in_shell(place.shell, {option}, update)
                : run_with_quit_reader(
                      update ? with_update({option}) : with_program({option}),
                      dir_.path(), 1);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(
            visible(result.err),
            update ? visible("korvant-update: standard output: cannot write\n")
                   : visible(cannot("Write", "standard output")));
      }
    }
  }
}

// A new bulletin may be read and written by all that the umask allows,
// and is no program: under no umask at all, 0666. So is one made where a
// link pointed to nothing yet.
TEST_F(ProgramTest, NewBulletinsTakeTheUmaskAlone) {
  fs::create_symlink("T.ANS", system_path(dir_.file("A.ANS")));
  ProgramRun result =
      run_in_shell("umask 000; exec \"$0\" \"$@\"", {"LIST", "A.ASC", "A.ANS"});
  EXPECT_EQ(result.status, 0);
  for (const char* name : {"A.ASC", "T.ANS"}) {
    EXPECT_EQ(fs::symlink_status(system_path(dir_.file(name))).permissions(),
              fs::perms::owner_read | fs::perms::owner_write |
                  fs::perms::group_read | fs::perms::group_write |
                  fs::perms::others_read | fs::perms::others_write)
        << name;
  }
}

#ifdef __linux__
// What stands in for a closed standard descriptor, in a mount namespace
// with a /dev of its own: /dev/null where it stands (here a file holding
// the list, so that the bulletin shows what stood in), an empty pipe
// where it does not, and where neither can be had (a limit of two
// descriptors leaves no room for a pipe's second end), one whole line and
// status 2, before anything is touched.
TEST_F(ProgramTest, AClosedDescriptorIsStoodInFor) {
  if (kCommand.size() > 1) GTEST_SKIP() << "an emulator needs descriptors";
  struct StandIn {
    const char* name;
    std::string script;
    bool update;
    int status;
    std::string err;
    std::string ascii;
  };
  const std::string dev =
      "mount -t tmpfs -o mode=0755 tmpfs /dev || exit 77; "
      "ln -s /proc/self/fd/0 /dev/stdin; ";
  const std::string none = "exec 1>&-; ulimit -n 2; exec \"$0\" --help";
  const std::string kNoStandIn =
      "a closed standard descriptor cannot be reopened\n";
  const StandIn cases[] = {
      {"DevNull", dev + "cp LIST /dev/null; exec \"$0\" /dev/stdin A.ASC <&-",
       false, 0, kConverted, kAsciiBulletin},
      {"Pipe", dev + "exec \"$0\" /dev/stdin A.ASC <&-", false, 0,
       kStandby + kThankYou, ""},
      {"Neither", dev + none, false, 2, kNoStandIn, ""},
      {"NeitherForUpdate", dev + none, true, 2, kNoStandIn, ""},
  };
  for (const StandIn& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime hangs at start-up with two descriptors: the
    // plain builds check those cases.
    if (c.status == 2) continue;
#endif
    fs::remove(system_path(dir_.file("A.ASC")));
    std::vector<std::string> argv = {
        "unshare", "-rm",    "/bin/sh",
        "-c",      c.script, c.update ? kUpdateBinary : kBinary};
    argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\"", "sh"});
    ProgramRun result = run_program(argv, dir_.path());
    if (result.status == 77 ||
        (result.status == 1 &&
         result.err.find("unshare") != std::string::npos)) {
      GTEST_SKIP() << "no mount namespace here: " << result.err;
    }
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(visible(result.err), visible(c.err));
    if (!c.ascii.empty()) {
      EXPECT_TRUE(file("A.ASC") == c.ascii);
    } else if (c.status != 0) {
      EXPECT_FALSE(fs::exists(system_path(dir_.file("A.ASC"))));
    }
  }
}

// A static program in a root of its own that has no /dev/null: a closed
// standard stream still stays closed in effect, and a closed standard
// error loses only the messages.
TEST_F(ProgramTest, AClosedStreamWithoutDevNullStaysClosed) {
  if (!testing_static_programs() || kCommand.size() > 1) {
    GTEST_SKIP() << "only a static program runs in a root of its own";
  }
  fs::create_directory(dir_.file("ROOT"));
  fs::copy_file(kBinary, dir_.file("ROOT/korvant"));
  fs::copy_file(kUpdateBinary, dir_.file("ROOT/korvant-update"));
  write_file(dir_.file("ROOT/LIST"), kEcholist);
  struct Closed {
    std::string shell;
    int status;
    std::string err;
  };
  const Closed runs[] = {
      {"korvant --help >&-", 3, cannot("Write", "standard output")},
      {"korvant-update --help >&-", 3,
       "korvant-update: standard output: cannot write\n"},
      {"korvant /LIST /A.ASC 2>&-", 0, ""},
  };
  // chroot lives in /usr/sbin, which a user's PATH may lack: it is named
  // in full, and whether it and a user namespace can be had is asked
  // first, for an exec that fails has no status of its own to give.
  const std::string chroot = "/usr/sbin/chroot";
  if (!fs::exists(chroot)) GTEST_SKIP() << "no " << chroot << " here";
  if (run_program({"/bin/sh", "-c", "exec unshare -r " + chroot + " / true"},
                  dir_.path())
          .status != 0) {
    GTEST_SKIP() << "no user namespace here";
  }
  for (const Closed& run : runs) {
    SCOPED_TRACE(run.shell);
    ProgramRun result = run_program(
        {"/bin/sh", "-c",
         "cd ROOT && exec unshare -r " + chroot + " . /" + run.shell},
        dir_.path());
    EXPECT_EQ(result.status, run.status);
    EXPECT_EQ(visible(result.err), visible(run.err));
  }
  EXPECT_EQ(file("ROOT/A.ASC"), kAsciiBulletin);
}
#endif

#ifdef __linux__
// /proc files report a size of 0 yet have lines: no ratio can be shown.
// The environment given is the file: an E line, then a line without LF.
TEST_F(ProgramTest, FileOfNoSizeWithLinesShowsNoPercentage) {
  ProgramRun result = run_in_shell("exec env -i 'E##/=\n' B=text \"$0\" \"$@\"",
                                   {"/proc/self/environ", "A.ASC"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(visible(result.err), visible(kStandby + kThankYou));
  EXPECT_EQ(visible(file("A.ASC")),
            visible(golden_ascii_header() + crlf(std::string("\0B=text\0", 8) +
                                                 "\n" + bars(79) + "\n")));
}
#endif
#endif

TEST_F(ProgramTest, ConvertsBundledSampleToGoldenBulletins) {
  ProgramRun result =
      run({kSource + "/examples/ECHOLIST.BBS", "GTLIST.ASC", "GTLIST.ANS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(file("GTLIST.ASC"),
            read_file(kSource + "/tests/golden/GTLIST.ASC"));
  EXPECT_EQ(file("GTLIST.ANS"),
            read_file(kSource + "/tests/golden/GTLIST.ANS"));
}

// A sparse echolist past 4 GiB whose text ends early with 0x1A: a build
// without 64-bit file sizes could neither open nor measure it. Its lines
// lie at the very start, so every percentage is 0.
TEST_F(ProgramTest, ConvertsEcholistPastFourGibibytes) {
  constexpr std::uintmax_t kSize = (std::uintmax_t{1} << 32) + 4096;
  fs::resize_file(system_path(dir_.file("LIST")), kSize);
  ASSERT_EQ(fs::file_size(system_path(dir_.file("LIST"))), kSize);
  ProgramRun result = run({"LIST", "A.ASC", "A.ANS"});
  EXPECT_EQ(result.status, 0);
  const std::string zero = "\rPercent Complete: 0%";
  EXPECT_EQ(visible(result.err),
            visible(kStandby + zero + zero + zero + zero + kThankYou));
  EXPECT_EQ(visible(file("A.ASC")), visible(kAsciiBulletin));
  EXPECT_EQ(visible(file("A.ANS")), visible(kAnsiBulletin));
}

// Four million empty lines repeat each percentage tens of thousands of
// times, which the console keeps as a count and writes in blocks: every
// repeat comes out once, none more.
TEST_F(ProgramTest, ShowsEveryRepeatOfAPercentageOnce) {
  std::string list = "Echolist\r\nE##/\r\n";
  for (int i = 0; i < 4000000; ++i) list += "\r\n";
  list += "\x1A";
  write_file(dir_.file("LIST"), list);
  ProgramRun result = run({"LIST", "A.ASC"});
  EXPECT_EQ(result.status, 0);
  const std::string expected = kStandby + percentages_of(list) + kThankYou;
  ASSERT_EQ(result.err.size(), expected.size());
  EXPECT_TRUE(result.err == expected) << "the same size, other bytes";
}

// Names outside ASCII (UTF-8 here) reach the file system exactly as given.
const std::string kEcholistName =
    "\xC3\x89"
    "CHOLISTE.BBS";                                         // ÉCHOLISTE.BBS
const std::string kAsciiName = "BULLETIN-\xC3\x98.ASC";     // BULLETIN-Ø.ASC
const std::string kAnsiName = "BULLETIN-\xE2\x82\xAC.ANS";  // BULLETIN-€.ANS

TEST_F(ProgramTest, UsesNonAsciiPathsAsGiven) {
  write_file(dir_.file(kEcholistName), kEcholist);
  ProgramRun result = run({kEcholistName, kAsciiName, kAnsiName});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(visible(result.err), visible(kConverted));
  EXPECT_EQ(visible(file(kAsciiName)), visible(kAsciiBulletin));
  EXPECT_EQ(visible(file(kAnsiName)), visible(kAnsiBulletin));
  EXPECT_EQ(files(), (std::vector<std::string>{kAsciiName, kAnsiName, "LIST",
                                               kEcholistName}));
}

TEST_F(ProgramTest, ShowsNonAsciiPathAsTheConsoleCan) {
  ProgramRun result = run({kEcholistName});
  EXPECT_EQ(result.status, 2);
#ifdef _WIN32
  // The console's code page here is 437, in which É is 0x90.
  EXPECT_EQ(visible(result.err), visible(cannot("Open",
                                                "\x90"
                                                "CHOLISTE.BBS")));
#else
  EXPECT_EQ(visible(result.err), visible(cannot("Open", kEcholistName)));
#endif
}
}  // namespace
}  // namespace korvant
