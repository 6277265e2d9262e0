// The columns of one echolist entry, and how each bulletin's entry is put
// together from them at fixed places.
#ifndef KORVANT_BULLETIN_ENTRY_COLUMNS_H_
#define KORVANT_BULLETIN_ENTRY_COLUMNS_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "bulletin/fixed_moves.h"
#include "bulletin/sgr.h"

namespace korvant {

// Cells an entry has; an entry line's bytes past them are dropped.
constexpr std::size_t kEntryWidth = 80;
// Cells always written; the CAT column after them stops early at the end
// of the entry's data.
constexpr std::size_t kFixedWidth = 73;
// One column of an entry: its byte positions [first, end) and the ANSI
// sequences written around it.
struct Column {
  std::size_t first;
  std::size_t end;
  std::string_view before;
  std::string_view after;
};

// Echo #, requirement code, name/subject, sponsor, net/node, status, CAT.
constexpr Column kColumns[] = {
    {0, 7, sgr::kEchoIdColumn, ""},
    {7, 8, sgr::kRequirementCode, sgr::kReset},
    {8, 37, sgr::kConferenceColumn, ""},
    {37, 55, sgr::kSponsorColumn, ""},
    {55, 63, sgr::kNetNodeColumn, ""},
    {63, 73, sgr::kStatusColumn, ""},
    {73, 80, sgr::kCategoryColumn, ""},
};

// The sponsor's column, whose first cell is a gap: blanked whatever the
// echolist holds there.
constexpr std::size_t kSponsor = 3;
static_assert(kColumns[kSponsor].before == sgr::kSponsorColumn);
constexpr std::size_t kSponsorGap = kColumns[kSponsor].first;

// Longest ANSI entry: every byte of the entry and every column's sequences.
constexpr std::size_t ansi_capacity() {
  std::size_t size = 0;
  for (const Column& column : kColumns) {
    size += column.before.size() + (column.end - column.first) +
            column.after.size();
  }
  return size;
}
constexpr std::size_t kAnsiCapacity = ansi_capacity();

// Bytes that put_ascii_entry() and put_ansi_entry() may write at `out`:
// the longest entry of each bulletin with its CR LF.
constexpr std::size_t kAsciiEntryRoom = kEntryWidth + 2;
constexpr std::size_t kAnsiEntryRoom = kAnsiCapacity + 2;

// Where column I's bytes start in the ANSI entry.
constexpr std::size_t ansi_start(std::size_t i) {
  std::size_t at = kColumns[0].before.size();
  for (std::size_t c = 0; c < i; ++c) {
    at += kColumns[c].end - kColumns[c].first + kColumns[c].after.size() +
          kColumns[c + 1].before.size();
  }
  return at;
}

// The ANSI entry is put together at fixed places, in address order, with
// moves of 4, 8 or 16 bytes that may run past their own bytes: whatever
// comes next overwrites the excess. Nothing is read past the 80 cells.
// The moves are planned when the program is built, from the column table
// and the colours, so that a colour of any length moves the rest with it.
namespace entry_plan {

constexpr std::size_t kCount = std::size(kColumns);

// The sequences after column C - 1 and before column C, written as one;
// at kCount, the one after the last column.
constexpr std::string_view after_of(std::size_t c) {
  return c > 0 ? kColumns[c - 1].after : std::string_view();
}
constexpr std::string_view before_of(std::size_t c) {
  return c < kCount ? kColumns[c].before : std::string_view();
}
constexpr std::array<Padded, kCount + 1> joints() {
  std::array<Padded, kCount + 1> joints{};
  for (std::size_t c = 0; c < joints.size(); ++c) {
    joints[c] = padded(after_of(c), before_of(c));
  }
  return joints;
}
constexpr std::array<Padded, kCount + 1> kJoints = joints();

// One move: `size` bytes to `to`, from the cells at `from`, or from joint
// number `from` at byte `offset`.
struct Move {
  std::size_t to = 0;
  bool cells = false;
  std::size_t from = 0;
  std::size_t size = 0;
  std::size_t offset = 0;
};

// The smallest move that takes `bytes`.
constexpr std::size_t move_size(std::size_t bytes) {
  return bytes <= 4 ? 4 : bytes <= 8 ? 8 : 16;
}

struct Plan {
  Move moves[4 * kCount + 4] = {};
  std::size_t count = 0;
};

// The cells of column `c` at `at`, in moves that run on past them; the
// last may step back over bytes written before, by up to `room` before
// the column, so as not to read past the 80 cells.
constexpr void plan_cells(Plan& plan, std::size_t c, std::size_t at,
                          std::size_t room) {
  std::size_t first = kColumns[c].first;
  std::size_t size = kColumns[c].end - first;
  for (std::size_t done = 0; done < size;) {
    std::size_t n = move_size(size - done);
    std::size_t from = first + done;
    std::size_t back = from + n > kEntryWidth ? from + n - kEntryWidth : 0;
    if (back > done + room) throw "a move would step back too far";
    plan.moves[plan.count++] = Move{at + done - back, true, from - back, n, 0};
    done += n - back;
  }
}

// Joint `c` of `size` bytes at `at`, to the byte: two moves that overlap.
constexpr void plan_exact_joint(Plan& plan, std::size_t c, std::size_t at,
                                std::size_t size) {
  if (size == 0) return;
  if (size < 4) throw "a sequence before the last cells is 4 bytes at least";
  std::size_t n = size <= 8 ? 4 : 8;
  plan.moves[plan.count++] = Move{at, false, c, n, 0};
  plan.moves[plan.count++] = Move{at + size - n, false, c, n, size - n};
}

// Each column's sequence, then its cells; a column whose cells end where
// a move would read past them has its cells first, stepping back into the
// sequence's place, and the sequence after, to the byte.
constexpr Plan plan() {
  Plan plan;
  std::size_t at = 0;
  for (std::size_t c = 0; c <= kCount; ++c) {
    std::size_t joint = after_of(c).size() + before_of(c).size();
    std::size_t joint_at = at;
    at += joint;
    if (c == kCount) {
      if (joint > 0)
        plan.moves[plan.count++] =
            Move{joint_at, false, c, move_size(joint), 0};
      break;
    }
    std::size_t first = kColumns[c].first;
    std::size_t size = kColumns[c].end - first;
    bool last_cells = first + move_size(size < 16 ? size : 16) > kEntryWidth;
    if (last_cells) {
      plan_cells(plan, c, at, joint);
      plan_exact_joint(plan, c, joint_at, joint);
    } else {
      if (joint > 0) {
        plan.moves[plan.count++] =
            Move{joint_at, false, c, move_size(joint), 0};
      }
      plan_cells(plan, c, at, 0);
    }
    at += size;
  }
  for (std::size_t i = 0; i < plan.count; ++i) {
    const Move& m = plan.moves[i];
    if (m.to + m.size > kAnsiCapacity) throw "a move runs past the entry";
  }
  return plan;
}
constexpr Plan kPlan = plan();

template <std::size_t I>
inline void put(char* out, const char* cells) {
  constexpr Move m = kPlan.moves[I];
  if constexpr (m.cells) {
    move<m.size>(out + m.to, cells + m.from);
  } else {
    move<m.size>(out + m.to, kJoints[m.from].bytes + m.offset);
  }
}

template <std::size_t... I>
inline void put_all(char* out, const char* cells, std::index_sequence<I...>) {
  (put<I>(out, cells), ...);
}

}  // namespace entry_plan

// Puts the ANSI bulletin's entry of the 80 cells at `cells`, of which
// `width` (73 to 80) hold the entry, at `out`; returns its size. The CAT
// column's cells are copied whole, and count only up to `width`.
inline std::size_t put_ansi_entry(char* out, const char* cells,
                                  std::size_t width) {
  entry_plan::put_all(out, cells,
                      std::make_index_sequence<entry_plan::kPlan.count>());
  // Blanked in the output, never in the echolist's bytes.
  out[ansi_start(kSponsor)] = ' ';
  return ansi_start(entry_plan::kCount - 1) + (width - kFixedWidth);
}

// Puts the ASCII bulletin's entry of the 80 cells at `cells`, of which
// `width` (73 to 80) hold the entry, at `out`; returns its size.
inline std::size_t put_ascii_entry(char* out, const char* cells,
                                   std::size_t width) {
  move_window(out, cells);
  out[kSponsorGap] = ' ';
  return width;
}

}  // namespace korvant

#endif  // KORVANT_BULLETIN_ENTRY_COLUMNS_H_
