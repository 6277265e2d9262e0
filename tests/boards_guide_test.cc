// Runs every korvant-update line of docs/boards.md as it stands, in a
// scratch board folder that holds the folders it names and the sample
// echolist, as cron runs it there.

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_fixture.h"

#ifndef _WIN32
namespace korvant {
namespace {

using namespace korvant::test;

// The guide's lines that start with "korvant-update " in its sh blocks,
// or with "cron " for the korvant-update part of its cron lines.
std::vector<std::string> guide_lines(const std::string& kind) {
  std::istringstream guide(read_file(kSource + "/docs/boards.md"));
  std::vector<std::string> lines;
  bool in_sh = false;
  for (std::string line; std::getline(guide, line);) {
    if (line.rfind("```", 0) == 0) {
      in_sh = line == "```sh";
      continue;
    }
    std::size_t update = line.find("&& korvant-update ");
    if (kind == "cron" && line.rfind("30 4 * * * ", 0) == 0 &&
        update != std::string::npos) {
      lines.push_back(line.substr(update + 3));
    } else if (kind == "sh" && in_sh && line.rfind("korvant-update ", 0) == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

// How the README's cron lines start, up to the folder: the PATH that
// finds a tarball's programs as well as the .deb's.
std::string readme_cron_start() {
  std::istringstream readme(read_file(kSource + "/README.md"));
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("30 4 * * * ", 0) == 0) {
      return line.substr(0, line.find(" cd ") + 4);
    }
  }
  return "<no cron line in the README>";
}

TEST(BoardsGuideTest, EveryCronLineRunsATestedLine) {
  std::vector<std::string> tested = guide_lines("sh");
  std::vector<std::string> cron = guide_lines("cron");
  EXPECT_EQ(cron.size(), tested.size());
  for (const std::string& line : cron) {
    EXPECT_NE(std::find(tested.begin(), tested.end(), line), tested.end())
        << line;
  }
  const std::string start = readme_cron_start();
  std::istringstream guide(read_file(kSource + "/docs/boards.md"));
  for (std::string line; std::getline(guide, line);) {
    if (line.rfind("30 4 * * * ", 0) != 0) continue;
    EXPECT_EQ(line.substr(0, start.size()), start)
        << "a cron line that starts otherwise than the README's";
  }
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(BoardsGuideTest, EveryLineRunsOnABoardsFolder) {
  std::vector<std::string> lines = guide_lines("sh");
  ASSERT_GE(lines.size(), 6u) << "one line for each package at least";
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    ScratchDir board;
    write_file(board.file("ECHOLIST.BBS"),
               read_file(kSource + "/examples/ECHOLIST.BBS"));
    std::vector<std::string> words = words_of(line);
    std::vector<std::string> made;
    for (const std::string& word : words) {
      std::size_t slash = word.rfind('/');
      if (word[0] == '-' || slash == std::string::npos) continue;
      (void)board.folder(word.substr(0, slash));
      made.push_back(word);
    }
    words.erase(words.begin());
    ProgramRun run = run_program(with_update(words), board.path());
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& path : made) {
      EXPECT_GT(read_file(board.file(path)).size(), 1000u) << path;
    }
  }
}

// The guide's sections after its heading, each from its "## " line.
std::vector<std::string> guide_sections() {
  std::string guide = read_file(kSource + "/docs/boards.md");
  std::vector<std::string> sections;
  for (std::size_t at = guide.find("\n## "); at != std::string::npos;) {
    std::size_t next = guide.find("\n## ", at + 1);
    sections.push_back(guide.substr(at + 1, next - at - 1));
    at = next;
  }
  return sections;
}

// Every package's facts, and every warning's, name where they come from,
// so that a later reader can check them.
TEST(BoardsGuideTest, EveryFactNamesItsSource) {
  std::vector<std::string> sections = guide_sections();
  ASSERT_GE(sections.size(), 8u) << "the files, six packages, the warnings";
  for (const std::string& section : sections) {
    std::string title = section.substr(0, section.find('\n'));
    if (title == "## The files") continue;
    if (title != "## What to watch for on any board") {
      EXPECT_NE(section.find("\nSources: "), std::string::npos) << title;
      continue;
    }
    std::size_t count = 0;
    for (std::size_t at = section.find("\n- **"); at != std::string::npos;
         at = section.find("\n- **", at + 1)) {
      std::size_t end = section.find("\n- **", at + 1);
      std::string item = section.substr(at, end - at);
      EXPECT_NE(item.find("Sources: "), std::string::npos) << item;
      ++count;
    }
    EXPECT_GE(count, 3u) << title;
  }
}

}  // namespace
}  // namespace korvant
#endif
