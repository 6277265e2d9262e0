#include "update/update_policy.h"

#include "bulletin/dos_text_reader.h"
#include "bulletin/line_kind.h"

namespace korvant {

std::optional<std::uint64_t> count_entry_lines(ByteSource& source) {
  DosTextReader reader(source);
  LinePiece piece;
  std::uint64_t entries = 0;
  ReadOutcome outcome;
  while ((outcome = reader.read_line(piece)) == ReadOutcome::kLine) {
    if (classify_line(piece.text()) == LineKind::kEntry) ++entries;
  }
  if (outcome == ReadOutcome::kError) return std::nullopt;
  return entries;
}

std::optional<UpdateResult> refuse_incomplete(const NewList& list, bool force) {
  if (force) return std::nullopt;
  auto refuse = [&](const std::string& reason) {
    return kept_failure(kLooksIncomplete, list.path, reason);
  };
  if (list.changed) {
    return refuse("the new list changed while it was read");
  }
  if (list.cr_alone) {
    return refuse("the new list's lines end in CR alone, with no LF");
  }
  if (!list.last_line_ended) {
    return refuse("the new list's last line has no end");
  }
  if (list.entries == 0) return refuse("the new list has no entry line");
  std::uint64_t old_entries = list.old_entries.value_or(0);
  if (list.entries * kShareDivisor >= old_entries) return std::nullopt;
  return refuse("the new list has " + std::to_string(list.entries) +
                " entry lines, fewer than half of the " +
                std::to_string(old_entries) + " in " + list.old_bulletin);
}

}  // namespace korvant
