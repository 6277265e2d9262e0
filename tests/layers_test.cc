// The layers of the product call one way only: app/ and update/ read
// bulletin/, which reads console/, which reads io/; none reads a layer
// above its own, and the two programs' folders do not read each other.
// Every product file is read here, so the next include that goes upward
// fails, a generated header's included.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace korvant {
namespace {

namespace fs = std::filesystem;

// Each folder's floor: a file may include from its own floor or below.
const std::map<std::string, int> kFloors = {
    {"io", 0}, {"console", 1}, {"bulletin", 2}, {"app", 3}, {"update", 3}};

TEST(LayersTest, EveryIncludeGoesDownOrStays) {
  int files = 0;
  for (const auto& [folder, floor] : kFloors) {
    for (const auto& entry :
         fs::directory_iterator(fs::path(KORVANT_SOURCE_DIR) / folder)) {
      std::string name = entry.path().filename().string();
      std::string extension = entry.path().extension().string();
      if (extension != ".cc" && extension != ".h" && extension != ".in") {
        continue;
      }
      ++files;
      std::ifstream source(entry.path());
      for (std::string line; std::getline(source, line);) {
        if (line.rfind("#include \"", 0) != 0) continue;
        std::string included = line.substr(10, line.find('"', 10) - 10);
        std::string layer = included.substr(0, included.find('/'));
        auto found = kFloors.find(layer);
        if (found == kFloors.end()) continue;
        SCOPED_TRACE(folder + "/" + name + ": " + included);
        EXPECT_LE(found->second, floor) << "an include that goes upward";
        if (found->second == floor) {
          EXPECT_EQ(layer, folder) << "one program's folder reads the other's";
        }
      }
    }
  }
  EXPECT_GT(files, 40);
}

// HACKING's map names every header of the product in its folder's row, by
// its name without ".h": a new concept is on the map, or this fails.
TEST(LayersTest, TheMapNamesEveryHeader) {
  std::ifstream hacking(fs::path(KORVANT_SOURCE_DIR) / "HACKING.md");
  std::map<std::string, std::string> rows;
  for (std::string line; std::getline(hacking, line);) {
    for (const auto& floor : kFloors) {
      std::string start = "| `" + floor.first + "/` |";
      if (line.rfind(start, 0) == 0) rows[floor.first] = line;
    }
  }
  for (const auto& floor : kFloors) {
    const std::string& row = rows[floor.first];
    EXPECT_FALSE(row.empty()) << "no row for " << floor.first;
    for (const auto& entry :
         fs::directory_iterator(fs::path(KORVANT_SOURCE_DIR) / floor.first)) {
      if (entry.path().extension() != ".h") continue;
      std::string concept = entry.path().stem().string();
      bool named = row.find("`" + concept + "`") != std::string::npos ||
                   row.find("`" + concept + ".h`") != std::string::npos ||
                   row.find("`" + concept + ".cc`") != std::string::npos ||
                   row.find("`" + concept + "(") != std::string::npos;
      EXPECT_TRUE(named) << floor.first << "/" << concept
                         << ".h is not on HACKING's map";
    }
  }
}

}  // namespace
}  // namespace korvant
