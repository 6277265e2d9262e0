// The documents that restate the exit statuses, the options and the
// bulletin's colours, tied to the statuses themselves, to the programs'
// help (whose whole text the golden files hold and the end-to-end tests
// compare) and to the colour sequences: a status, an option or a colour
// that one of them misses or names otherwise fails here.

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bulletin/cp437.h"
#include "bulletin/line_piece.h"
#include "bulletin/line_scan.h"
#include "bulletin/sgr.h"
#include "bulletin/shown_controls.h"
#include "support/file_bytes.h"
#include "update/update_bulletins.h"
#include "update/update_outputs.h"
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

// `text` with every run of spaces and line ends made one space.
std::string joined(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool space = c == ' ' || c == '\n' || c == '\r';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The paragraph of `help` that begins with `start`, its lines joined by
// single spaces.
std::string help_paragraph(const std::string& help, const std::string& start) {
  std::size_t from = help.find(start);
  if (from == std::string::npos) return "";
  std::size_t to = help.find("\n\n", from);
  return joined(help.substr(from, to == std::string::npos ? to : to - from));
}

// What korvant-update promises after a crash, and which files two jobs may
// share, is said once in each of the README and the manual, in the words
// of --help, which the program holds.
TEST(DocsTest, TheCrashAndLockWordsAreTheHelps) {
  std::string help = source_file("tests/golden/korvant-update-help.txt");
  std::string readme = joined(source_file("README.md"));
  std::string manual = joined(source_file("man/korvant-update.1.in"));
  for (const char* start :
       {"In every case but 0 the old bulletins were kept.",
        "Updates take turns by a hidden lock, .NAME.lock, beside each file",
        "A run works only in folders that no one but root and its own user "
        "can"}) {
    std::string words = help_paragraph(help, start);
    SCOPED_TRACE(words);
    ASSERT_GT(words.size(), 100u) << "--help lacks the paragraph";
    for (const std::string* doc : {&readme, &manual}) {
      std::size_t first = doc->find(words);
      EXPECT_NE(first, std::string::npos) << "a document lacks the words";
      EXPECT_EQ(doc->find(start, first + 1), std::string::npos)
          << "a document says it twice";
    }
  }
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

// A colour sequence of the bulletin as the documents name it: "blinking",
// "bright", then the colour of 30-37; and as they write it, ESC spelled out.
std::string colour_words(std::string_view sgr) {
  const char* const kNames[] = {"black", "red",     "green", "yellow",
                                "blue",  "magenta", "cyan",  "white"};
  bool bright = false;
  bool blink = false;
  std::string colour = "white";
  std::istringstream parameters(std::string(sgr.substr(2, sgr.size() - 3)));
  for (std::string value; std::getline(parameters, value, ';');) {
    int number = value.empty() ? 0 : std::stoi(value);
    if (number == 1) bright = true;
    if (number == 5) blink = true;
    if (number >= 30 && number <= 37) colour = kNames[number - 30];
  }
  return std::string(blink ? "blinking " : "") + (bright ? "bright " : "") +
         colour;
}

std::string written(std::string_view sgr) {
  return "ESC" + std::string(sgr.substr(1));
}

// The table rows of `text` that start with `| cells |`.
std::string row_of(const std::string& text, const std::string& cells) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| " + cells + " |", 0) == 0) return line;
  }
  return "<no row for " + cells + ">";
}

// Each column's colour, and the rule and text lines', in the README and
// docs/format.md (the rules that the expected bytes are checked against)
// are those of the sequences that the bulletin writes.
TEST(DocsTest, EveryColourTheDocsNameIsTheBulletins) {
  struct Column {
    const char* cells;
    std::string_view sgr;
  };
  const Column kColumns[] = {
      {"0–6", sgr::kEchoIdColumn},      {"7", sgr::kRequirementCode},
      {"8–36", sgr::kConferenceColumn}, {"37–54", sgr::kSponsorColumn},
      {"55–62", sgr::kNetNodeColumn},   {"63–72", sgr::kStatusColumn},
      {"73–79", sgr::kCategoryColumn}};
  const std::string format = source_file("docs/format.md");
  const std::string readme = source_file("README.md");
  for (const Column& column : kColumns) {
    SCOPED_TRACE(column.cells);
    std::string words = colour_words(column.sgr);
    std::string row = row_of(format, column.cells);
    EXPECT_NE(row.find("`" + written(column.sgr) + "` " + words + " |"),
              std::string::npos)
        << row;
    row = row_of(readme, column.cells);
    EXPECT_EQ(row.substr(row.rfind("| ", row.size() - 2)), "| " + words + " |")
        << row;
  }
  for (const auto& [kind, sgr] :
       {std::pair<std::string, std::string_view>{"rule", sgr::kRuleLine},
        {"text", sgr::kTextLine}}) {
    EXPECT_NE(row_of(format, kind)
                  .find(colour_words(sgr) + " (`" + written(sgr) + "`)"),
              std::string::npos)
        << kind;
  }
  EXPECT_NE(
      readme.find("in " + colour_words(sgr::kRuleLine) +
                  ", and every other line in " + colour_words(sgr::kTextLine)),
      std::string::npos)
      << "the README's rule and text lines";
}

// Each colour that a comment of sgr.h names in its parentheses, up to a
// comma or a semicolon, is the colour of the sequence declared under it.
TEST(DocsTest, TheColourWordsOfTheSequencesAreTheirBytes) {
  std::istringstream header(source_file("bulletin/sgr.h"));
  std::string words;
  int named = 0;
  for (std::string line; std::getline(header, line);) {
    std::size_t open = line.rfind('(');
    if (line.rfind("//", 0) == 0) {
      std::size_t close = line.rfind(')');
      words = open != std::string::npos && close != std::string::npos
                  ? line.substr(open + 1, close - open - 1)
                  : "";
      words = words.substr(0, words.find_first_of(",;"));
      continue;
    }
    std::size_t value = line.find("= \"\\x1B");
    if (value == std::string::npos || words.empty()) continue;
    std::string sgr =
        "\x1B" + line.substr(value + 7, line.rfind('"') - value - 7);
    SCOPED_TRACE(line);
    EXPECT_EQ(words, colour_words(sgr));
    ++named;
    words.clear();
  }
  EXPECT_GT(named, 10);
}

// docs/format.md's table of control bytes is the one that the conversion
// keeps: each byte that it says is shown is one of kShownControls, by the
// same name, and the UTF-8 files' character of each row is the chart's.
TEST(DocsTest, TheTableOfControlBytesIsTheConversions) {
  const std::string format = source_file("docs/format.md");
  int rows = 0;
  std::istringstream lines(format);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| 0x", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(2));
    for (std::string cell; std::getline(row, cell, '|');) {
      cells.push_back(cell.substr(0, cell.find_last_not_of(' ') + 1));
      if (!cells.back().empty() && cells.back()[0] == ' ') {
        cells.back().erase(0, 1);
      }
    }
    ASSERT_GE(cells.size(), 4u) << line;
    SCOPED_TRACE(line);
    ++rows;
    auto byte = static_cast<unsigned char>(std::stoi(cells[0], nullptr, 16));
    bool shown = cells[2] == "0xFE, shown";
    EXPECT_EQ(shown, is_shown_control(byte));
    for (const ShownControl& control : kShownControls) {
      if (control.byte == byte) {
        EXPECT_EQ(cells[1], control.name);
      }
    }
    if (cells[3].rfind("U+", 0) != 0) continue;
    unsigned char in_bulletin = shown ? kShownControlSign : byte;
    EXPECT_EQ(std::stoul(cells[3].substr(2, 4), nullptr, 16),
              static_cast<unsigned long>(cp437_character(in_bulletin)));
  }
  EXPECT_EQ(rows, 33) << "a row for each C0 byte and DEL";
}

// Each extra file's words in --help are its bullet in the README, and the
// README says each once.
TEST(DocsTest, EveryOutputsWordsAreItsReadmeBullet) {
  std::string readme = source_file("README.md");
  readme.erase(std::remove(readme.begin(), readme.end(), '`'), readme.end());
  readme = joined(readme);
  for (const Output& output : outputs()) {
    if (output.option == nullptr) continue;
    SCOPED_TRACE(output.option);
    std::string bullet =
        "- " + std::string(output.option) + " FILE: " + joined(output.help);
    std::size_t first = readme.find(bullet);
    EXPECT_NE(first, std::string::npos) << "the README lacks: " << bullet;
    EXPECT_EQ(readme.find(bullet, first + 1), std::string::npos);
  }
}

// The words of an option's help up to its first colon, on one line.
std::string help_clause(const Output& output) {
  std::string help = joined(output.help);
  return help.substr(0, help.find(':'));
}

// Each extra file's item in the manual starts with its help's words, and
// each file of the table has its row in the guide's table of files.
TEST(DocsTest, EveryOutputHasItsManualItemAndItsGuideRow) {
  std::string manual = source_file("man/korvant-update.1.in");
  std::string guide = source_file("docs/boards.md");
  for (const Output& output : outputs()) {
    std::string role = std::string(output.role).substr(4);
    if (output.option == nullptr) {
      role[0] = static_cast<char>(std::toupper(role[0]));
      EXPECT_NE(guide.find("\n| " + role + " |"), std::string::npos)
          << "the guide's table of files lacks " << role;
      continue;
    }
    SCOPED_TRACE(output.option);
    std::string flag = output.option;
    std::string escaped;
    for (char c : flag) {
      if (c == '-') escaped += '\\';
      escaped += c;
    }
    std::string item = ".It Fl " + escaped.substr(2) + " Ar file\n";
    std::size_t at = manual.find(item);
    ASSERT_NE(at, std::string::npos) << "the manual lacks " << item;
    std::string text = joined(manual.substr(at + item.size(), 400));
    EXPECT_EQ(text.rfind("also writes " + help_clause(output), 0), 0u)
        << "the manual says: " << text.substr(0, 120);
    EXPECT_NE(guide.find("\n| `" + flag + " " + output.usage + "` |"),
              std::string::npos)
        << "the guide's table of files lacks " << flag;
  }
}

// Where HACKING gives a constant's value beside its name, as "`kName`
// (80)", the value is the constant's: a change of the constant fails here
// until the text follows it.
TEST(DocsTest, TheValuesHackingGivesAreTheConstants) {
  const std::map<std::string, std::size_t> kConstants = {
      {"kCapacity", LinePiece::kCapacity},
      {"kLineWindow", kLineWindow},
      {"kScanWindow", kScanWindow},
  };
  std::string hacking = joined(source_file("HACKING.md"));
  int given = 0;
  for (std::size_t at = hacking.find("` ("); at != std::string::npos;
       at = hacking.find("` (", at + 1)) {
    std::size_t start = hacking.rfind('`', at - 1);
    std::string name = hacking.substr(start + 1, at - start - 1);
    if (name.size() < 2 || name[0] != 'k' || !std::isupper(name[1])) continue;
    std::size_t end = hacking.find(')', at);
    std::string value = hacking.substr(at + 3, end - at - 3);
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) {
      continue;
    }
    ++given;
    auto constant = kConstants.find(name);
    ASSERT_NE(constant, kConstants.end())
        << "HACKING gives " << name << " a value that no test checks";
    EXPECT_EQ(value, std::to_string(constant->second)) << name;
  }
  EXPECT_EQ(given, 3);
}

}  // namespace
}  // namespace korvant
