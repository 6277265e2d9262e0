// What the end-to-end tests share: the programs as the build made them, a
// small fixture echolist with its bulletins and console checked by hand,
// and a scratch folder to run in.
#ifndef KORVANT_TESTS_SUPPORT_PROGRAM_FIXTURE_H_
#define KORVANT_TESTS_SUPPORT_PROGRAM_FIXTURE_H_

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/run_program.h"
#include "support/samples.h"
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
    crlf(kBrightYellow + "E01/001" + kBlink + "*" + kReset + kBrightCyan +
         " GT NETWORK ANNOUNCEMENTS    " + kBrightWhite + " Ada Kowalski     " +
         kBrightMagenta + " 001/001" + kBrightGreen + " NEW      " +
         kBrightBlue + " GTN\n" + kBrightBlue + bars(79) + "\n" +
         kBrightYellow + "  Regional\n" + kBrightYellow + "FA/0001" + kBlink +
         "f" + kReset + kBrightCyan + " GAMES" + std::string(23, ' ') +
         kBrightWhite + std::string(18, ' ') + kBrightMagenta +
         std::string(8, ' ') + kBrightGreen + std::string(10, ' ') +
         kBrightBlue + "\n" + "\n" + kBrightBlue + bars(79) + kReset + "\n");

const std::string kConverted = kStandby + kProgress + kThankYou;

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
  // sorted.
  std::vector<std::string> files() const {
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

  ScratchDir dir_;
};

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_PROGRAM_FIXTURE_H_
