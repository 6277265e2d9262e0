#include "update/update_log.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/scratch_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvant {
namespace {

using namespace korvant::test;

TEST(UpdateLogTest, GivesTheTimeTheStatusAndWhatTheRunDidInOneLine) {
  struct Case {
    UpdateReport report;
    std::string line;
  };
  const std::time_t kNight = 1798086600;  // 2026-12-24 04:30:00 UTC
  const std::string at = "2026-12-24 04:30:00 UTC status ";
  UpdateReport replaced;
  replaced.replaced = {"24.ASC", "24.ANS"};
  replaced.unchanged = {"web/gtlist.html"};
  UpdateReport unchanged;
  unchanged.unchanged = {"24.ASC"};
  UpdateReport repaired = replaced;
  repaired.repaired = "24.ASC: the last update was cut off";
  UpdateReport failed;
  failed.result = UpdateResult{4, "E: the new list has no entry line"};
  UpdateReport hostile;
  hostile.result = UpdateResult{2, "A\x1B[2J.ASC: refused"};
  const Case cases[] = {
      {UpdateReport{}, at + "0\n"},
      {replaced,
       at + "0: replaced 24.ASC, 24.ANS; unchanged web/gtlist.html\n"},
      {unchanged, at + "0: unchanged 24.ASC\n"},
      {repaired, at + "0: replaced 24.ASC, 24.ANS; unchanged "
                      "web/gtlist.html; 24.ASC: the last update was cut off\n"},
      {failed, at + "4: E: the new list has no entry line\n"},
      {hostile, at + "2: A\\x1b[2J.ASC: refused\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(log_line(kNight, c.report), c.line);
  }
}

TEST(UpdateLogTest, AppendsAndTellsWhatCouldNotBeWritten) {
  ScratchDir dir;
  Disk& files = system_disk();
  EXPECT_EQ(append_to_log(files, dir.file("L"), "one\n"), std::nullopt);
  EXPECT_EQ(append_to_log(files, dir.file("L"), "two\n"), std::nullopt);
  EXPECT_EQ(read_file(dir.file("L")), "one\ntwo\n");
  std::optional<std::string> trouble =
      append_to_log(files, dir.file("NO/L"), "three\n");
  ASSERT_TRUE(trouble.has_value());
#ifdef _WIN32
  const int kNoFolder = ERROR_PATH_NOT_FOUND;
#else
  const int kNoFolder = ENOENT;
#endif
  EXPECT_EQ(*trouble, dir.file("NO/L") + ": " + files.error_text(kNoFolder) +
                          "; the night's status stands");
}

}  // namespace
}  // namespace korvant
