// The systemd service that the packages ship, as systemd itself rates its
// sandbox, and as the README tells of it.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/program_fixture.h"

#ifndef _WIN32
namespace korvant {
namespace {

using namespace korvant::test;

// The words of the README, its lines joined by single spaces.
std::string joined_readme() {
  std::string out;
  for (char c : read_file(kSource + "/README.md")) {
    bool space = c == ' ' || c == '\n';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

TEST(UnitSandboxTest, SystemdRatesTheShippedServiceSafe) {
  const std::string analyze = "/usr/bin/systemd-analyze";
  if (!std::filesystem::exists(analyze)) {
    GTEST_SKIP() << "systemd-analyze is not installed (Debian's systemd)";
  }
  ScratchDir dir;
  std::string unit = read_file(kSource + "/examples/gtlist.service.in");
  const std::string bindir = "@KORVANT_BINDIR@";
  unit.replace(unit.find(bindir), bindir.size(), "/usr/bin");
  write_file(dir.file("gtlist.service"), unit);
  ProgramRun rated = run_program(
      {analyze, "security", "--offline=true", dir.file("gtlist.service")},
      dir.path());
  const std::string overall = "Overall exposure level for gtlist.service: ";
  std::size_t at = rated.out.find(overall);
  if (rated.status != 0 || at == std::string::npos) {
    GTEST_SKIP() << "this systemd-analyze cannot rate a unit offline: "
                 << rated.err;
  }
  std::string figure = rated.out.substr(at + overall.size(), 3);
  EXPECT_LE(std::stod(figure), 2.0) << rated.out;
  EXPECT_NE(joined_readme().find("`systemd-analyze security` rates it " +
                                 figure + ", \"SAFE\""),
            std::string::npos)
      << "the README does not give the rating " << figure;
  // A oneshot service has no start time-out unless it is given one.
  EXPECT_NE(unit.find("\nTimeoutStartSec="), std::string::npos);
}

}  // namespace
}  // namespace korvant
#endif  // _WIN32
