// Runs every line of docs/boards.md's sh blocks as it stands, in a
// scratch board folder laid out as each package's install lays out its
// own, with the sample echolist, as cron runs it there.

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

// What a package's own install lays out, and what its board then finds
// with the setting that the guide gives: the folders the install makes,
// the files of its own that the guide relies on, the line of the guide's
// setting, and the files the board shows once the guide's lines have run
// (as the package looks them up), or must not find.
struct StockInstall {
  const char* package;
  std::vector<const char*> folders;
  std::vector<const char*> files;
  const char* setting;
  std::vector<const char*> shown;
  std::vector<const char*> not_shown;
};

const StockInstall kStockInstalls[] = {
    // The sbbs tree that its install checks out (text/bullseye.cfg,
    // text/bullseye.asc, webv4/pages/; webv4/.gitignore keeps mods/ out).
    // Bullseye shows a ".*" line as a menu, from text/menu/.
    {"## Synchronet",
     {"ctrl", "exec", "text", "text/menu", "webv4/pages"},
     {"text/bullseye.cfg", "text/bullseye.asc"},
     "../gtlist.*",
     {"text/menu/../gtlist.ans", "text/menu/../gtlist.asc",
      "webv4/mods/pages/gtlist.html"},
     {}},
    // The theme's text folder of 1.12 A44 and later.
    {"## Mystic",
     {"themes/default/text"},
     {},
     "`gtlist`",
     {"themes/default/text/gtlist.ans", "themes/default/text/gtlist.asc"},
     {}},
    // The enigma-bbs tree (art/general/, art/themes/, config/, core/); a
    // colourless file among the art would be picked at random.
    {"## ENiGMA\u00BD",
     {"art/general", "art/themes", "config", "core"},
     {},
     "        random: false",
     {"art/general/gtlist.ans", "art/general/gtlist.utf8ans"},
     {"art/general/gtlist.asc"}},
    // wwivconfig's new install (newinit.cpp) makes gfiles/ among others;
    // PrintFile looks there.
    {"## WWIV",
     {"data", "gfiles", "menus", "msgs"},
     {},
     "`PrintFile`",
     {"gfiles/gtlist.ans", "gfiles/gtlist.msg"},
     {}},
    // Talisman's documented data/ and gfiles/ folders.
    {"## Talisman",
     {"data", "gfiles"},
     {},
     "file = \"gtlist\"",
     {"gfiles/gtlist.ans", "gfiles/gtlist.asc"},
     {}},
    // setup.sh copies ansis/ (bulletin0.ans and bulletin1.ans), config/,
    // menus/ and scripts/ from dist/ and makes logs/, msgs/ and files/;
    // the login shows bulletin0.ans upward, to the first one missing.
    {"## Magicka",
     {"ansis", "config", "menus", "scripts", "logs", "msgs", "files/misc"},
     {"ansis/bulletin0.ans", "ansis/bulletin1.ans"},
     "GT Network echolist = ansis/bulletin2.ans",
     {"ansis/bulletin0.ans", "ansis/bulletin1.ans", "ansis/bulletin2.ans"},
     {}},
};

// The lines of a section's sh blocks.
std::vector<std::string> sh_lines(const std::string& section) {
  std::istringstream in(section);
  std::vector<std::string> lines;
  bool in_sh = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      in_sh = line == "```sh";
    } else if (in_sh) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The names in `folder` that a board would list: all but the hidden ones.
std::vector<std::string> listed_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name[0] != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The folder of `board` that holds the file a line names as `path`.
std::string folder_in(const ScratchDir& board, const std::string& path) {
  std::size_t slash = path.rfind('/');
  return board.file(slash == std::string::npos ? "." : path.substr(0, slash));
}

// Each package's lines, as they stand, on a folder laid out as its own
// install lays it out: a folder the install does not make is made by the
// guide's own mkdir -p line, or the run fails. Then the board finds what
// the guide's setting points at, and a folder that the bulletins went
// into lists nothing but what was there and the bulletins.
TEST(BoardsGuideTest, EveryLineRunsOnAStockInstall) {
  std::vector<std::string> sections = guide_sections();
  std::size_t tested = 0;
  for (const std::string& section : sections) {
    std::string title = section.substr(0, section.find('\n'));
    if (section.find("\n```sh\n") == std::string::npos) continue;
    SCOPED_TRACE(title);
    const StockInstall* stock = nullptr;
    for (const StockInstall& install : kStockInstalls) {
      if (title == install.package) stock = &install;
    }
    ASSERT_NE(stock, nullptr) << "a package whose install no test lays out";
    ++tested;
    EXPECT_NE(section.find(stock->setting), std::string::npos)
        << "the setting is not the guide's: " << stock->setting;
    ScratchDir board;
    for (const char* folder : stock->folders) (void)board.folder(folder);
    for (const char* file : stock->files) write_file(board.file(file), "");
    write_file(board.file("ECHOLIST.BBS"),
               read_file(kSource + "/examples/ECHOLIST.BBS"));
    std::vector<std::string> made;
    std::vector<std::pair<std::string, std::vector<std::string>>> before;
    for (const std::string& line : sh_lines(section)) {
      SCOPED_TRACE(line);
      std::vector<std::string> words = words_of(line);
      if (words.size() == 3 && words[0] == "mkdir" && words[1] == "-p") {
        EXPECT_FALSE(std::filesystem::exists(board.file(words[2])))
            << "the install makes it already";
        (void)board.folder(words[2]);
        continue;
      }
      ASSERT_EQ(words[0], "korvant-update") << "a line the test cannot run";
      words.erase(words.begin());
      for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i][0] == '-') continue;
        made.push_back(words[i]);
        std::string folder = folder_in(board, words[i]);
        if (std::filesystem::is_directory(folder)) {
          before.emplace_back(folder, listed_names(folder));
        }
      }
      ProgramRun run = run_program(with_update(words), board.path());
      EXPECT_EQ(run.status, 0) << run.err;
    }
    for (const std::string& path : made) {
      EXPECT_GT(read_file(board.file(path)).size(), 1000u) << path;
      if (path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0) {
        std::string page = read_file(board.file(path));
        EXPECT_EQ(page.substr(0, page.find('\n')),
                  "<!--GT Network echomail conferences-->")
            << "Synchronet's web pages would show the file's name";
      }
    }
    for (const auto& [folder, names] : before) {
      std::vector<std::string> expected = names;
      for (const std::string& path : made) {
        std::string name = path.substr(path.rfind('/') + 1);
        if (folder_in(board, path) == folder &&
            std::find(expected.begin(), expected.end(), name) ==
                expected.end()) {
          expected.push_back(name);
        }
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(listed_names(folder), expected)
          << folder << ": a board that lists it shows more";
    }
    for (const char* shown : stock->shown) {
      EXPECT_TRUE(std::filesystem::is_regular_file(board.file(shown)))
          << "the board finds no " << shown;
    }
    for (const char* hidden : stock->not_shown) {
      EXPECT_FALSE(std::filesystem::exists(board.file(hidden)))
          << "the board may pick " << hidden;
    }
  }
  EXPECT_EQ(tested, std::size(kStockInstalls));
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
