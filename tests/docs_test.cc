// The documents that restate the exit statuses and the options, tied to
// the statuses themselves and to the programs' help (whose whole text the
// golden files hold and the end-to-end tests compare): a status or an
// option that one of them misses fails here.

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "bulletin/exit_status.h"
#include "support/file_bytes.h"

namespace korvant {
namespace {

using namespace korvant::test;

std::string source_file(const std::string& name) {
  return read_file(KORVANT_SOURCE_DIR "/" + name);
}

// The part of `text` from the line that starts with `start` up to the
// next line that starts with `end`.
std::string section(const std::string& text, const std::string& start,
                    const std::string& end) {
  std::size_t from = text.find("\n" + start);
  if (from == std::string::npos) return "";
  std::size_t to = text.find("\n" + end, from + 1);
  return text.substr(from,
                     to == std::string::npos ? std::string::npos : to - from);
}

// The statuses that the lines of `text` starting with `prefix` and a
// number list.
std::set<int> statuses(const std::string& text, const std::string& prefix) {
  std::set<int> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::size_t at = prefix.size();
    if (at < line.size() && line[at] >= '0' && line[at] <= '9' &&
        (at + 1 == line.size() || line[at + 1] == ' ')) {
      found.insert(line[at] - '0');
    }
  }
  return found;
}

const std::set<int> kKorvantStatuses = {kSuccess, kInsufficientParameters,
                                        kCannotOpen, kCannotReadOrWrite};
const std::set<int> kUpdateStatuses = {
    kSuccess,           kInsufficientParameters, kCannotOpen,
    kCannotReadOrWrite, kLooksIncomplete,        kUpdateHeld};

TEST(DocsTest, EveryStatusTableListsEveryStatus) {
  std::string readme = source_file("README.md");
  struct Table {
    const char* where;
    std::set<int> listed;
    std::set<int> statuses;
  };
  const Table tables[] = {
      {"korvant --help",
       statuses(source_file("tests/golden/korvant-help.txt"), "  "),
       kKorvantStatuses},
      {"korvant-update --help",
       statuses(source_file("tests/golden/korvant-update-help.txt"), "  "),
       kUpdateStatuses},
      {"korvant(1)",
       statuses(
           section(source_file("man/korvant.1.in"), ".Sh EXIT STATUS", ".Sh "),
           ".It "),
       kKorvantStatuses},
      {"korvant-update(1)",
       statuses(section(source_file("man/korvant-update.1.in"),
                        ".Sh EXIT STATUS", ".Sh "),
                ".It "),
       kUpdateStatuses},
      {"README, korvant",
       statuses(section(readme, "| Status | Meaning | Message |", "## "), "| "),
       kKorvantStatuses},
      {"README, korvant-update",
       statuses(section(readme, "## Running it every night", "## "), "| "),
       kUpdateStatuses},
  };
  for (const Table& table : tables) {
    EXPECT_EQ(table.listed, table.statuses) << table.where;
  }
}

TEST(DocsTest, EveryOptionOfTheHelpIsInTheManualsSynopsis) {
  std::string help = source_file("tests/golden/korvant-update-help.txt");
  std::string usage = help.substr(0, help.find("\n\n"));
  std::string synopsis =
      section(source_file("man/korvant-update.1.in"), ".Sh SYNOPSIS", ".Sh ");
  std::string readme = source_file("README.md");
  std::size_t options = 0;
  for (std::size_t at = usage.find("--"); at != std::string::npos;
       at = usage.find("--", at + 2)) {
    std::size_t end = usage.find_first_of(" ]|\n", at);
    std::string option = usage.substr(at, end - at);
    if (option == "--help" || option == "--version") continue;
    ++options;
    std::string in_man = "Fl \\-" + option.substr(2);
    std::size_t dash = in_man.find('-', 5);
    if (dash != std::string::npos) in_man.insert(dash, "\\");
    EXPECT_NE(synopsis.find(in_man), std::string::npos)
        << option << " is not in korvant-update(1)'s synopsis";
    EXPECT_NE(readme.find("[" + option), std::string::npos)
        << option << " is not in the README's usage";
  }
  EXPECT_GE(options, 5u);
}

}  // namespace
}  // namespace korvant
