// A new file beside a bulletin: compared with the old one as its bytes
// come, and made only once they differ, whole.

#include "update/staged_file.h"

#include <string>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace korvant {
namespace {

using namespace korvant::test;

struct StagedCase {
  const char* name;
  const char* old_bytes;  // nullptr: no old file
  std::string new_bytes;
  bool unchanged;
};

std::string long_bytes(std::size_t size, std::size_t changed_at) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) {
    bytes += static_cast<char>('a' + i % 23);
  }
  if (changed_at < size) bytes[changed_at] = '!';
  return bytes;
}

// 200,000 bytes: more than one block of the comparison.
const std::string kOld = long_bytes(200000, 200000);

class StagedFileTest : public ::testing::TestWithParam<StagedCase> {};

// Written whole and in pieces that cross the comparison's blocks, the new
// bytes end in a new file exactly when they differ from the old file's,
// and the new file holds them all.
TEST_P(StagedFileTest, MakesANewFileOnlyWhenTheBytesDiffer) {
  const StagedCase& c = GetParam();
  for (std::size_t piece : {std::size_t{0}, std::size_t{1000},
                            std::size_t{65535}, std::size_t{70001}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    ScratchDir dir;
    Disk& files = system_disk();
    Target target;
    target.named = target.path = dir.file("A.ASC");
    if (c.old_bytes != nullptr) {
      write_file(target.path, c.old_bytes == std::string("long")
                                  ? kOld
                                  : std::string(c.old_bytes));
    }
    ASSERT_EQ(files.status(target.path, target.old), 0);
    StagedFile staged(files, target);
    ASSERT_EQ(staged.create(), 0);
    const std::string& bytes = c.new_bytes;
    std::size_t step = piece == 0 ? bytes.size() + 1 : piece;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
      ASSERT_TRUE(
          staged.write(bytes.data() + at, std::min(step, bytes.size() - at)));
    }
    ASSERT_TRUE(staged.close()) << files.error_text(staged.error());
    EXPECT_EQ(staged.unchanged(), c.unchanged);
    if (c.unchanged) {
      EXPECT_EQ(staged.path(), "") << "a file was made";
    } else {
      EXPECT_TRUE(file_bytes(staged.path()) == bytes);
    }
    if (c.old_bytes != nullptr) {
      EXPECT_TRUE(file_bytes(target.path) == (c.old_bytes == std::string("long")
                                                  ? kOld
                                                  : std::string(c.old_bytes)))
          << "the old file changed";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, StagedFileTest,
    ::testing::Values(
        StagedCase{"TheSameBytes", "long", kOld, true},
        StagedCase{"NoOldFile", nullptr, kOld, false},
        StagedCase{"ChangedFirst", "long", long_bytes(200000, 0), false},
        StagedCase{"ChangedInTheSecondBlock", "long", long_bytes(200000, 70000),
                   false},
        StagedCase{"ChangedLast", "long", long_bytes(200000, 199999), false},
        StagedCase{"OldIsLonger", "long", kOld.substr(0, 150000), false},
        StagedCase{"NewIsLonger", "long", kOld + "more", false},
        StagedCase{"BothEmpty", "", "", true},
        StagedCase{"NewIsEmpty", "long", "", false}),
    CaseName());

}  // namespace
}  // namespace korvant
