#include "update/update_policy.h"

#include <algorithm>
#include <cstring>

#include "bulletin/dos_text_reader.h"
#include "bulletin/line_kind.h"
#include "bulletin/line_piece.h"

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

namespace {

// Whether a piece of `size` bytes that begins with `start` is an entry:
// the rule needs its first four bytes at most.
bool is_entry_start(const char* start, std::size_t size) {
  return is_entry_line(std::string_view(start, std::min<std::size_t>(size, 4)));
}

}  // namespace

// Most lines end in CR LF or LF within a piece, with no other CR: each is
// weighed where it lies; any other goes byte by byte.
void EntryLineCounter::feed(const char* data, std::size_t size) {
  if (ended_) return;
  if (const void* eof = std::memchr(data, '\x1A', size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(eof) - data);
    ended_ = true;
  }
  const char* const end = data + size;
  while (data < end) {
    const char* lf = nullptr;
    if (used_ == 0) {
      lf = static_cast<const char*>(std::memchr(
          data, '\n',
          std::min<std::size_t>(LinePiece::kCapacity + 1,
                                static_cast<std::size_t>(end - data))));
    }
    if (lf != nullptr) {
      std::size_t text = static_cast<std::size_t>(lf - data);
      if (text > 0 && data[text - 1] == '\r') --text;
      if (text < LinePiece::kCapacity &&
          std::memchr(data, '\r', text) == nullptr) {
        if (is_entry_start(data, text)) ++entries_;
        data = lf + 1;
        continue;
      }
    }
    const char* line_end = static_cast<const char*>(
        std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
    const char* stop = line_end != nullptr ? line_end + 1 : end;
    for (; data < stop; ++data) take(*data);
  }
}

void EntryLineCounter::take(char byte) {
  if (byte == '\r') return;
  if (used_ < sizeof start_) start_[used_] = byte;
  ++used_;
  if (byte == '\n') {
    end_piece(used_ - 1);
  } else if (used_ == LinePiece::kCapacity) {
    end_piece(used_);
  }
}

void EntryLineCounter::end_piece(std::size_t size) {
  if (is_entry_start(start_, size)) ++entries_;
  used_ = 0;
}

std::uint64_t EntryLineCounter::entries() const {
  return entries_ + (used_ > 0 && is_entry_start(start_, used_) ? 1 : 0);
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
