// The documents that restate the exit statuses and the options, tied to
// the statuses themselves and to the programs' help (whose whole text the
// golden files hold and the end-to-end tests compare): a status or an
// option that one of them misses fails here.

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "update/update_bulletins.h"
#include "update/update_status.h"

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

// The statuses from kSuccess to `last`.
std::set<int> statuses_up_to(int last) {
  std::set<int> all;
  for (int status = kSuccess; status <= last; ++status) all.insert(status);
  return all;
}

const std::set<int> kKorvantStatuses = statuses_up_to(kLastKorvantStatus);
const std::set<int> kUpdateStatuses = statuses_up_to(kLastUpdateStatus);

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
       statuses(section(readme, "### korvant-update", "#"), "| "),
       kUpdateStatuses},
  };
  for (const Table& table : tables) {
    EXPECT_EQ(table.listed, table.statuses) << table.where;
  }
}

// The options and operands of a --help text's usage, in order: "--wait",
// "seconds", "echolist".
std::vector<std::string> usage_words(const std::string& help) {
  std::string usage = help.substr(0, help.find("\n\n"));
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    bool option = word.rfind("--", 0) == 0;
    bool operand = !word.empty() &&
                   word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ-") ==
                       std::string::npos;
    if (option || operand) {
      for (char& c : word) c = static_cast<char>(std::tolower(c));
      words.push_back(word);
    }
    word.clear();
  };
  for (char c : usage) {
    if (c == ' ' || c == '\n' || c == '[' || c == ']' || c == '|') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

// The same words of a manual page's mdoc synopsis: each "\-x" of an Fl
// line as "--x", each Ar's argument.
std::vector<std::string> synopsis_words(const std::string& synopsis) {
  std::vector<std::string> words;
  std::istringstream tokens(synopsis);
  bool argument = false;
  for (std::string token; tokens >> token;) {
    if (argument) {
      words.push_back(token);
    } else if (token.rfind("\\-", 0) == 0) {
      std::string flag = "-";
      for (std::size_t at = 0; at < token.size(); ++at) {
        if (token.compare(at, 2, "\\-") == 0) ++at;
        flag += token[at];
      }
      words.push_back(flag);
    }
    argument = token == "Ar" || token == ".Ar";
  }
  return words;
}

TEST(DocsTest, EachHelpsUsageIsItsManualsSynopsis) {
  for (const char* program : {"korvant", "korvant-update"}) {
    std::vector<std::string> help = usage_words(
        source_file(std::string("tests/golden/") + program + "-help.txt"));
    std::vector<std::string> synopsis = synopsis_words(
        section(source_file(std::string("man/") + program + ".1.in"),
                ".Sh SYNOPSIS", ".Sh "));
    EXPECT_GE(help.size(), 5u) << program;
    EXPECT_EQ(help, synopsis) << program << "'s --help and its manual";
  }
}

TEST(DocsTest, EveryOptionOfKorvantUpdateIsInTheReadmesUsage) {
  std::string readme = source_file("README.md");
  std::size_t options = 0;
  for (const std::string& word :
       usage_words(source_file("tests/golden/korvant-update-help.txt"))) {
    if (word.rfind("--", 0) != 0 || word == "--help" || word == "--version") {
      continue;
    }
    ++options;
    EXPECT_NE(readme.find("[" + word), std::string::npos)
        << word << " is not in the README's usage";
  }
  EXPECT_GE(options, 5u);
}

// The default wait lives in kDefaultWait, from which --help takes it; the
// README and the manual say it in words of their own.
TEST(DocsTest, TheDefaultWaitIsTheOneTheProgramHas) {
  const std::string seconds = std::to_string(kDefaultWait.count());
  EXPECT_NE(source_file("README.md")
                .find("waits, " + seconds + " seconds unless `--wait`"),
            std::string::npos)
      << "the README";
  EXPECT_NE(source_file("man/korvant-update.1.in")
                .find("bulletins; " + seconds + " when not"),
            std::string::npos)
      << "korvant-update(1)";
  EXPECT_NE(source_file("tests/golden/korvant-update-help.txt")
                .find("(default " + seconds + ")"),
            std::string::npos)
      << "the golden help";
}

}  // namespace
}  // namespace korvant
