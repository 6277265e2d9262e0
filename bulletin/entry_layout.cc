#include "bulletin/entry_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "bulletin/sgr.h"

namespace korvant {
namespace {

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
    {0, 7, sgr::kBrightYellow, ""},    {7, 8, sgr::kBlink, sgr::kReset},
    {8, 37, sgr::kBrightCyan, ""},     {37, 55, sgr::kBrightWhite, ""},
    {55, 63, sgr::kBrightMagenta, ""}, {63, 73, sgr::kBrightGreen, ""},
    {73, 80, sgr::kBrightBlue, ""},
};

// Positions before this one are always written; the CAT column after them
// stops early at the end of the entry's data.
constexpr std::size_t kFixedWidth = 73;
constexpr std::size_t kEntryWidth = 80;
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
static_assert(kAnsiCapacity == kEntryWidth + 54,
              "80 entry bytes, six 7-byte colours, the blink and its reset");

// Copies column I of the map, with its sequences, to `out`. The sizes are
// constants, so each copy compiles to a few moves instead of a call; only
// the CAT column's length depends on the entry.
template <std::size_t I>
char* put_column(char* out, const char* cells, std::size_t width) {
  constexpr Column column = kColumns[I];
  std::memcpy(out, column.before.data(), column.before.size());
  out += column.before.size();
  constexpr std::size_t span = column.end - column.first;
  std::memcpy(out, cells + column.first, span);
  // Blanked in the output, never in the echolist's bytes as read.
  if constexpr (column.first == kSponsorGap) out[0] = ' ';
  out += column.end <= kFixedWidth ? span : width - column.first;
  std::memcpy(out, column.after.data(), column.after.size());
  return out + column.after.size();
}

template <std::size_t... I>
char* put_columns(char* out, const char* cells, std::size_t width,
                  std::index_sequence<I...>) {
  ((out = put_column<I>(out, cells, width)), ...);
  return out;
}

// Writes an entry whose 80 cells lie at `cells` (what lies past `width`,
// the 73 to 80 cells the entry fills, is never written), each bulletin's
// entry put together straight in its output batch. Every copy has a
// constant size, so that an entry costs no library call.
void write_cells(BulletinPair& pair, const char* cells, std::size_t width) {
  pair.write_ascii_line(kEntryWidth, [&](char* out) {
    std::memcpy(out, cells, kEntryWidth);
    out[kSponsorGap] = ' ';
    return width;
  });
  pair.write_ansi_line(kAnsiCapacity, [&](char* out) {
    char* end = put_columns(out, cells, width,
                            std::make_index_sequence<std::size(kColumns)>());
    return static_cast<std::size_t>(end - out);
  });
}

}  // namespace

void write_entry_line(BulletinPair& pair, const LinePiece& line) {
  static_assert(LinePiece::kReadable >= kEntryWidth);
  std::size_t copied = std::min(line.size, kEntryWidth);
  // An entry that fills its fixed columns is written from where it lies.
  if (copied >= kFixedWidth) {
    write_cells(pair, line.data, copied);
    return;
  }
  // A short entry still fills its fixed columns: with blanks, so that no
  // stale or foreign byte can reach a bulletin.
  char cells[kEntryWidth];
  std::memcpy(cells, line.data, copied);
  std::memset(cells + copied, ' ', kEntryWidth - copied);
  write_cells(pair, cells, kFixedWidth);
}

}  // namespace korvant
