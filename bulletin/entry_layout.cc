#include "bulletin/entry_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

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
    {0, 7, "\x1B[1;33m", ""},   {7, 8, "\x1B[0;1;5m", "\x1B[0m"},
    {8, 37, "\x1B[1;36m", ""},  {37, 55, "\x1B[1;37m", ""},
    {55, 63, "\x1B[1;35m", ""}, {63, 73, "\x1B[1;32m", ""},
    {73, 80, "\x1B[1;34m", ""},
};

// Positions before this one are always written; the CAT column after them
// stops early at the end of the entry's data.
constexpr std::size_t kFixedWidth = 73;
constexpr std::size_t kEntryWidth = 80;
// The gap before the sponsor, blanked whatever the echolist holds there.
constexpr std::size_t kSponsorGap = 37;

}  // namespace

void write_entry_line(BulletinPair& pair, const LineBuffer& line) {
  std::string_view data = line.view();
  data = data.substr(0, data.find('\n'));

  // A short entry still fills its fixed columns: with blanks, so that no
  // stale or foreign byte can reach a bulletin.
  char cells[kEntryWidth];
  std::size_t copied = std::min(data.size(), kEntryWidth);
  std::memcpy(cells, data.data(), copied);
  if (copied < kFixedWidth)
    std::memset(cells + copied, ' ', kFixedWidth - copied);
  cells[kSponsorGap] = ' ';
  std::size_t width = std::max(copied, kFixedWidth);

  pair.write_ascii(std::string_view(cells, width));
  if (pair.has_ansi()) {
    for (const Column& column : kColumns) {
      std::size_t end = std::min(column.end, width);
      pair.write_ansi(column.before);
      pair.write_ansi(
          std::string_view(cells + column.first, end - column.first));
      pair.write_ansi(column.after);
    }
  }
  pair.put_both('\n');
}

}  // namespace korvant
