// When a new echolist is kept out because it looks incomplete: the rule,
// its numbers, and the words that the help gives it.
#ifndef KORVANT_UPDATE_UPDATE_POLICY_H_
#define KORVANT_UPDATE_UPDATE_POLICY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/byte_source.h"
#include "update/update_result.h"

namespace korvant {

// A new list with fewer than 1 in kShareDivisor of the old entries looks
// cut off.
constexpr std::uint64_t kShareDivisor = 2;

// The rule, as --help gives it; its "half" is kShareDivisor.
static_assert(kShareDivisor == 2, "the rule's words say half");
constexpr std::string_view kIncompleteRule =
    "A new list looks incomplete when its body has no entry line, or fewer\n"
    "than half the entry lines of the ASCII bulletin it would replace, when\n"
    "its last line has no end (no LF before the end of the file or 0x1A),\n"
    "when its lines end in CR alone, or when it changed while it was read,\n"
    "as a download still arriving does. --force puts it in place all the\n"
    "same.\n";

// What the conversion found out about the new list.
struct NewList {
  std::string path;                          // as the command line names it
  std::uint64_t entries = 0;                 // entry lines of its body
  bool last_line_ended = true;               // its last line has its LF
  bool changed = false;                      // it changed while it was read
  bool cr_alone = false;                     // its lines end in CR, no LF
  std::optional<std::uint64_t> old_entries;  // the old ASCII bulletin's
  std::string old_bulletin;                  // that bulletin's name
};

// Entry lines in a bulletin or an echolist read from `source`, by the same
// rules that make a line an entry when it is converted; nothing when it
// cannot be read to its end.
std::optional<std::uint64_t> count_entry_lines(ByteSource& source);

// The refusal of a list that looks incomplete, unless `force`.
std::optional<UpdateResult> refuse_incomplete(const NewList& list, bool force);

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_POLICY_H_
