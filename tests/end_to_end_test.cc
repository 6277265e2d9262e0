// Runs the built program on small echolists and checks every byte it leaves
// behind: both bulletins, the console stream and the exit status.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"
#include "support/run_program.h"
#include "support/samples.h"
#include "support/system_path.h"

namespace korvant {
namespace {

using namespace korvant::test;
namespace fs = std::filesystem;

const std::string kBinary = absolute_path(KORVANT_BINARY);
// The words that start the program: the binary, behind the emulator that
// runs it in a cross build.
const std::vector<std::string> kCommand = program_command(kBinary);

// `args` after the words that start the program.
std::vector<std::string> with_program(std::vector<std::string> args) {
  args.insert(args.begin(), kCommand.begin(), kCommand.end());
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

std::string cannot(const std::string& what, const std::string& path) {
  return "\a\a\n\n\rCannot " + what + " " + path + "\n\n\r";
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
    crlf(kBrightYellow + "E01/001" + kBlink + "*" + kReset + kBrightCyan +
         " GT NETWORK ANNOUNCEMENTS    " + kBrightWhite + " Ada Kowalski     " +
         kBrightMagenta + " 001/001" + kBrightGreen + " NEW      " +
         kBrightBlue + " GTN\n" + kBrightBlue + bars(79) + "\n" +
         kBrightYellow + "  Regional\n" + kBrightYellow + "FA/0001" + kBlink +
         "f" + kReset + kBrightCyan + " GAMES" + std::string(23, ' ') +
         kBrightWhite + std::string(18, ' ') + kBrightMagenta +
         std::string(8, ' ') + kBrightGreen + std::string(10, ' ') +
         kBrightBlue + "\n" + "\n" + kBrightBlue + bars(79) + kReset + "\n");

TEST(FixtureTest, BulletinsHaveHandCountedSizes) {
  // On disk: header 2,074 / 2,721 bytes; body lines 79 + 81 + 12 + 75,
  // with 54 bytes of colour on each entry and 7 on the rule and the text
  // line in the ANSI bulletin; closing rule 83 / 94.
  EXPECT_EQ(kEcholist.size(), 205u);
  EXPECT_EQ(kAsciiBulletin.size(), 2074u + 247u + 83u);
  EXPECT_EQ(kAnsiBulletin.size(), 2721u + (247u + 2 * 54u + 2 * 7u) + 94u);
}

// One run of the program in a scratch directory holding LIST.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { write_file(dir_.file("LIST"), kEcholist); }

  ProgramRun run(const std::vector<std::string>& args) {
    return run_program(with_program(args), dir_.path());
  }

  // Names of the files in the directory, LIST included.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(system_path(dir_.path()))) {
      names.push_back(utf8_path(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

#ifndef _WIN32
  // Runs the program through `sh -c command`, in which the program and its
  // arguments are "$0" "$@".
  ProgramRun run_in_shell(const std::string& command,
                          std::vector<std::string> args) {
    args = with_program(std::move(args));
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

  ScratchDir dir_;
};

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

const std::string kConverted = kStandby + kProgress + kThankYou;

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

#ifdef __linux__
TEST_F(ProgramTest, HelpOnFullDiskFails) {
  ProgramRun result = run_in_shell("exec \"$0\" \"$@\" >/dev/full", {"--help"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(visible(result.err), visible(cannot("Write", "standard output")));
}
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
  kArguments,         // the arguments alone
  kPipe,              // LIST through `cat LIST |`
  kHeldPipe,          // LIST fed through a pipe once "Standby" has arrived
  kInterrupt,         // SIGINT on a terminal while the pipe is held empty
  kTermination,       // SIGTERM, likewise
  kHangup,            // SIGHUP, likewise
  kStderrClosed,      // standard error closed (2>&-)
  kStderrFull,        // standard error on a full disk
  kStderrQuitReader,  // standard error a pipe whose reader has quit
};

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
};

// An echolist and what a complete run makes of it.
struct Listing {
  std::string echolist;
  std::string ascii;
  std::string ansi;
  std::string console;  // Standby and the percentages
};

const Listing& small_listing() {
  static const Listing listing{kEcholist, kAsciiBulletin, kAnsiBulletin,
                               kStandby + kProgress};
  return listing;
}

// The fixture's body many times over: the bulletins take dozens of write
// batches, so a failure comes long before the end.
const Listing& large_listing() {
  static const Listing listing = [] {
    constexpr std::size_t kRepeats = 10000;
    constexpr std::size_t kAsciiClosing = 83;
    constexpr std::size_t kAnsiClosing = 94;
    const std::string preamble = "Echolist\r\nE##/\r\n";
    std::string body = kEcholist.substr(preamble.size());
    body.pop_back();  // the 0x1A
    std::string ascii_body = kAsciiBulletin.substr(
        kAsciiHeaderSize,
        kAsciiBulletin.size() - kAsciiHeaderSize - kAsciiClosing);
    std::string ansi_body = kAnsiBulletin.substr(
        kAnsiHeaderSize, kAnsiBulletin.size() - kAnsiHeaderSize - kAnsiClosing);
    Listing large;
    large.echolist = preamble;
    large.ascii = golden_ascii_header();
    large.ansi = golden_ansi_header();
    for (std::size_t i = 0; i < kRepeats; ++i) {
      large.echolist += body;
      large.ascii += ascii_body;
      large.ansi += ansi_body;
    }
    large.echolist += "\x1A";
    large.ascii += kAsciiBulletin.substr(kAsciiBulletin.size() - kAsciiClosing);
    large.ansi += kAnsiBulletin.substr(kAnsiBulletin.size() - kAnsiClosing);
    // The percentages come from a complete run of the program; the small
    // fixture's are checked by hand.
    ScratchDir dir;
    write_file(dir.file("LIST"), large.echolist);
    ProgramRun whole = run_program(with_program({"LIST"}), dir.path());
    large.console = whole.err.substr(0, whole.err.size() - kThankYou.size());
    return large;
  }();
  return listing;
}

class FaultTest : public ProgramTest,
                  public ::testing::WithParamInterface<FaultCase> {
 protected:
  void expect_left(const std::string& name, Left left,
                   const std::string& complete, const std::string& stale,
                   const std::string& header_and_rule) {
    SCOPED_TRACE(name);
    std::string bytes = file(name);
    switch (left) {
      case Left::kAbsent:
        EXPECT_EQ(bytes, "<missing>");
        break;
      case Left::kStale:
        EXPECT_TRUE(bytes == stale) << "an earlier bulletin was touched";
        break;
      case Left::kEmpty:
        EXPECT_EQ(bytes, "");
        break;
      case Left::kComplete:
        EXPECT_EQ(bytes.size(), complete.size());
        EXPECT_TRUE(bytes == complete) << visible(bytes.substr(0, 4000));
        break;
      case Left::kHeaderAndRule:
        EXPECT_EQ(visible(bytes), visible(header_and_rule));
        break;
    }
  }

  ProgramRun run_via(Via via, const std::vector<std::string>& args) {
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

  // The signal lands while the program waits on the empty pipe.
  ProgramRun interrupt(const std::vector<std::string>& args, int signal) {
    LiveProgram program(with_program(args), dir_.path(), true);
    EXPECT_TRUE(program.wait_for(kStandby, std::chrono::seconds(10)));
    program.send(signal);
    return program.finish();
  }
#endif
};

TEST_P(FaultTest, EndsWithStatusMessageAndNothingLost) {
  const FaultCase& c = GetParam();
  const Listing& listing = c.large ? large_listing() : small_listing();
  write_file(dir_.file("LIST"), listing.echolist);
  if (c.setup) c.setup(dir_);
  ProgramRun result = run_via(c.via, c.args);
  EXPECT_EQ(result.status, c.status);
  std::string console = c.console;
  if (console.compare(0, kLargeRun.size(), kLargeRun) == 0) {
    console.replace(0, kLargeRun.size(), listing.console);
  }
  EXPECT_TRUE(result.err == console)
      << visible(result.err.substr(0, 2000)) << "\nwanted\n"
      << visible(console.substr(0, 2000));
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(file("LIST") == listing.echolist) << "the echolist was touched";
  expect_left("A.ASC", c.ascii, listing.ascii, kStaleAscii,
              golden_ascii_header() + crlf("\n" + bars(79) + "\n"));
  expect_left("A.ANS", c.ansi, listing.ansi, kStaleAnsi,
              golden_ansi_header() +
                  crlf("\n" + kBrightBlue + bars(79) + kReset + "\n"));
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

// Windows programs without a long-path manifest stop at 260 characters.
#ifndef _WIN32
TEST_F(ProgramTest, WritesBulletinAtLongPath) {
  make_long_path_directories(dir_);
  ASSERT_EQ(long_path().size(), 3000u);
  EXPECT_EQ(run({"LIST", long_path()}).status, 0);
  EXPECT_EQ(file(long_path()), kAsciiBulletin);
}

// Console bytes when standard error is a terminal.
struct TerminalCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string console;
};

class TerminalTest : public ProgramTest,
                     public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(TerminalTest, ShowsMessagesInColor) {
  std::vector<std::string> args = with_program(GetParam().args);
  ProgramRun result = run_on_terminal(args, dir_.path());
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
        TerminalCase{
            "CannotOpen",
            {"MISSING"},
            2,
            kConsoleRed + cannot("Open", "MISSING") + kConsoleDefault}),
    CaseName());
#endif  // _WIN32

}  // namespace
}  // namespace korvant
