// When a new list is kept out: each reason on its own, the half rule at
// its edge, and --force over all of them.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/memory_streams.h"
#include "update/update_policy.h"

namespace korvant {
namespace {

using namespace korvant::test;

// A list of 10 entries that replaces a bulletin of 20: exactly half.
NewList sound_list() {
  NewList list;
  list.path = "LIST";
  list.entries = 10;
  list.old_entries = 20;
  list.old_bulletin = "24.ASC";
  return list;
}

struct PolicyCase {
  const char* what;
  void (*change)(NewList&);
  const char* reason;  // nullptr: put in place
};

const PolicyCase kPolicyCases[] = {
    {"exactly half", [](NewList&) {}, nullptr},
    {"no old bulletin", [](NewList& l) { l.old_entries.reset(); }, nullptr},
    {"one short of half", [](NewList& l) { l.entries = 9; },
     "the new list has 9 entry lines, fewer than half of the 20 in 24.ASC"},
    {"no entry", [](NewList& l) { l.entries = 0; },
     "the new list has no entry line"},
    {"cut off", [](NewList& l) { l.last_line_ended = false; },
     "the new list's last line has no end"},
    // CR alone makes one line of the whole list, which then has no end:
    // its own reason is the one told.
    {"CR alone",
     [](NewList& l) {
       l.cr_alone = true;
       l.last_line_ended = false;
       l.entries = 0;
     },
     "the new list's lines end in CR alone, with no LF"},
    // A list still arriving may look cut off; that it changed is the news.
    {"changed",
     [](NewList& l) {
       l.changed = true;
       l.last_line_ended = false;
     },
     "the new list changed while it was read"},
};

TEST(UpdatePolicyTest, KeepsOutAListForItsFirstReasonUnlessForced) {
  for (const PolicyCase& c : kPolicyCases) {
    SCOPED_TRACE(c.what);
    NewList list = sound_list();
    c.change(list);
    std::optional<UpdateResult> refused = refuse_incomplete(list, false);
    if (c.reason == nullptr) {
      EXPECT_FALSE(refused) << refused->message;
    } else {
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->status, kLooksIncomplete);
      EXPECT_EQ(refused->message,
                std::string("LIST: ") + c.reason + kKeptWords);
    }
    EXPECT_FALSE(refuse_incomplete(list, true)) << "--force was not obeyed";
  }
}

// Entry lines are the conversion's: an E line and two FA lines are three,
// a rule, a heading and a text line none; a read that fails counts
// nothing.
TEST(UpdatePolicyTest, CountsTheEntryLinesAsTheConversionSeesThem) {
  MemorySource list("Echolist\r\nE##/\r\nFA/0001f GAMES\r\n" +
                    std::string(79, '\xC4') +
                    "\r\n  Regional\r\n"
                    "FA/0002f MORE\r\n\x1A");
  EXPECT_EQ(count_entry_lines(list), std::optional<std::uint64_t>(3));
  FailingSource broken("FA/0001f GAMES\r\n");
  EXPECT_EQ(count_entry_lines(broken), std::nullopt);
}

}  // namespace
}  // namespace korvant
