// The columns of one echolist entry, and how each bulletin's entry is put
// together from them at fixed places.
#ifndef KORVANT_BULLETIN_ENTRY_COLUMNS_H_
#define KORVANT_BULLETIN_ENTRY_COLUMNS_H_

#include <cstddef>
#include <string_view>

#include "bulletin/fixed_moves.h"
#include "bulletin/sgr.h"

namespace korvant {

// Cells an entry has; an entry line's bytes past them are dropped.
constexpr std::size_t kEntryWidth = 80;
// Cells always written; the CAT column after them stops early at the end
// of the entry's data.
constexpr std::size_t kFixedWidth = 73;
// Bytes that put_ascii_entry() and put_ansi_entry() may write at `out`:
// the longest entry of each bulletin with its CR LF.
constexpr std::size_t kAsciiEntryRoom = kEntryWidth + 2;
constexpr std::size_t kAnsiEntryRoom = kEntryWidth + 56;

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

// The gap before the sponsor, blanked whatever the echolist holds there.
constexpr std::size_t kSponsorGap = 37;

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
static_assert(kAnsiCapacity + 2 == kAnsiEntryRoom);
static_assert(kAnsiCapacity == kEntryWidth + 54,
              "80 entry bytes, six 7-byte colours, the blink and its reset");

// Where column I's bytes start in the ANSI entry.
constexpr std::size_t ansi_start(std::size_t i) {
  std::size_t at = kColumns[0].before.size();
  for (std::size_t c = 0; c < i; ++c) {
    at += kColumns[c].end - kColumns[c].first + kColumns[c].after.size() +
          kColumns[c + 1].before.size();
  }
  return at;
}

// The sequences that start each column, named by the column (the code's end
// goes with the conference name's start).
constexpr Padded kEchoIdStart = padded(kColumns[0].before);
constexpr Padded kCodeStart = padded(kColumns[1].before);
constexpr Padded kCodeEndConferenceStart =
    padded(kColumns[1].after, kColumns[2].before);
constexpr Padded kSponsorStart = padded(kColumns[3].before);
constexpr Padded kNetNodeStart = padded(kColumns[4].before);
constexpr Padded kStatusStart = padded(kColumns[5].before);
constexpr Padded kCategoryStart = padded(kColumns[6].before);

// The ANSI entry is put together at fixed places, in order, with moves of
// 4, 8 or 16 bytes that may run past their own bytes: whatever comes next
// overwrites the excess. Nothing is read past the 80 cells.
// Puts the ANSI bulletin's entry, likewise; returns its size.
inline std::size_t put_ansi_entry(char* out, const char* cells,
                                  std::size_t width) {
  static_assert(ansi_start(0) == 7 && ansi_start(1) == 22 &&
                    ansi_start(2) == 34 && ansi_start(3) == 70 &&
                    ansi_start(4) == 95 && ansi_start(5) == 110 &&
                    ansi_start(6) == 127,
                "the moves below follow the column table");
  move<8>(out, kEchoIdStart.bytes);
  move<8>(out + 7, cells);  // echo number
  move<8>(out + 14, kCodeStart.bytes);
  move<8>(out + 22, cells + 7);  // requirement code
  move<16>(out + 23, kCodeEndConferenceStart.bytes);
  move<16>(out + 34, cells + 8);  // name, in two overlapping moves
  move<16>(out + 47, cells + 21);
  move<8>(out + 63, kSponsorStart.bytes);
  move<16>(out + 70, cells + 37);  // sponsor, likewise
  move<16>(out + 72, cells + 39);
  out[70] = ' ';  // blanked in the output, never in the echolist's bytes
  move<8>(out + 88, kNetNodeStart.bytes);
  move<8>(out + 95, cells + 55);  // net/node
  move<8>(out + 103, kStatusStart.bytes);
  move<16>(out + 110, cells + 63);  // status, and the CAT's first bytes
  move<8>(out + 126, cells + 72);   // the CAT, from one cell early
  move<4>(out + 120, kCategoryStart.bytes);  // exactly 7 bytes: two moves of 4
  move<4>(out + 123, kCategoryStart.bytes + 3);
  return ansi_start(6) + (width - kFixedWidth);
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
