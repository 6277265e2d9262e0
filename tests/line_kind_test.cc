#include "bulletin/line_kind.h"

#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/case_name.h"

namespace korvant {
namespace {

using test::CaseName;

using test::bars;

struct KindCase {
  const char* name;
  std::string line;
  LineKind kind;
  bool e_line;
};

class LineKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(LineKindTest, Classifies) {
  EXPECT_EQ(classify_line(GetParam().line), GetParam().kind);
  EXPECT_EQ(is_e_line(GetParam().line), GetParam().e_line);
}

INSTANTIATE_TEST_SUITE_P(
    Body, LineKindTest,
    ::testing::Values(
        KindCase{"ELine", "E01/001* NAME\n", LineKind::kEntry, true},
        KindCase{"ELineWithoutLf", "E01/", LineKind::kEntry, true},
        KindCase{"ETooShort", "E01", LineKind::kText, false},
        KindCase{"ELfAtSlash", "E01\n", LineKind::kText, false},
        KindCase{"ESlashElsewhere", "E0/01 x\n", LineKind::kText, false},
        KindCase{"LowerCaseE", "e01/001\n", LineKind::kText, false},
        KindCase{"FaLine", "FA/0001 NAME\n", LineKind::kEntry, false},
        KindCase{"FaWithoutLf", "FA/", LineKind::kEntry, false},
        KindCase{"FaTooShort", "FA", LineKind::kText, false},
        KindCase{"FbLine", "FB/0001\n", LineKind::kText, false},
        KindCase{"Rule40", bars(40), LineKind::kRule, false},
        KindCase{"Rule79WithLf", bars(79) + "\n", LineKind::kRule, false},
        KindCase{"RuleThenText", bars(40) + "text\n", LineKind::kRule, false},
        KindCase{"Bars39", bars(39) + "\n", LineKind::kText, false},
        KindCase{"BrokenRule", bars(20) + "-" + bars(20) + "\n",
                 LineKind::kText, false},
        KindCase{"EmptyLine", "\n", LineKind::kText, false},
        KindCase{"Nothing", "", LineKind::kText, false}),
    CaseName());

}  // namespace
}  // namespace korvant
