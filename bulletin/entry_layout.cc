#include "bulletin/entry_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "bulletin/entry_columns.h"

namespace korvant {
namespace {

// Writes an entry whose 80 cells lie at `cells` (what lies past `width`,
// the 73 to 80 cells the entry fills, is never written), each bulletin's
// entry put together straight in its output batch. Every copy has a
// constant size, so that an entry costs no library call.
void write_cells(BulletinPair& pair, const char* cells, std::size_t width) {
  pair.write_ascii_line(kEntryWidth, [&](char* out) {
    return put_ascii_entry(out, cells, width);
  });
  pair.write_ansi_line(kAnsiCapacity, [&](char* out) {
    return put_ansi_entry(out, cells, width);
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
