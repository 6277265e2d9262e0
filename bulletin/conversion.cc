#include "bulletin/conversion.h"

#include <algorithm>

#include "bulletin/bulletin_templates.h"
#include "bulletin/entry_layout.h"
#include "bulletin/fixed_moves.h"
#include "bulletin/line_kind.h"
#include "bulletin/progress.h"
#include "bulletin/sgr.h"
#include "bulletin/shown_controls.h"

namespace korvant {
namespace {

void copy_line(BulletinPair& pair, const LinePiece& line,
               std::string_view ansi_color) {
  pair.write_ascii_piece(line);
  pair.write_ansi_piece(ansi_color, line);
}

// An LF is never one of the bytes that classify a line, so the piece's
// bytes before it tell its kind. True for an entry. A control byte that a
// terminal would act on is shown as a sign in both bulletins.
bool write_body_line(BulletinPair& pair, const LinePiece& piece) {
  ShownPiece shown;
  const LinePiece& line = shown.of(piece);
  switch (classify_line(line.text())) {
    case LineKind::kEntry:
      write_entry_line(pair, line);
      return true;
    case LineKind::kRule:
      copy_line(pair, line, sgr::kRuleLine);
      break;
    case LineKind::kText:
      copy_line(pair, line, sgr::kTextLine);
      break;
  }
  return false;
}

// True when every bulletin of the run has refused a write; with no
// bulletin at all, the echolist is still read to its end.
bool all_failed(const BulletinPair& pair) {
  if (!pair.has_ascii() && !pair.has_ansi()) return false;
  return (!pair.has_ascii() || pair.ascii_failed()) &&
         (!pair.has_ansi() || pair.ansi_failed());
}

bool any_failed(const BulletinPair& pair) {
  return pair.ascii_failed() || pair.ansi_failed();
}

// Room that the fast path keeps in each batch for one line, CR LF
// included: an entry, or a rule or text line of the window with its colour.
constexpr std::size_t kAsciiLineRoom = kAsciiEntryRoom;
constexpr std::size_t kAnsiLineRoom =
    std::max(kAnsiEntryRoom, kScanWindow + sizeof(Padded::bytes) + 2);
constexpr Padded kRulePrefix = padded(sgr::kRuleLine);
constexpr Padded kTextPrefix = padded(sgr::kTextLine);
// One move takes either colour, and may run on into the line.
constexpr std::size_t kPrefixMove =
    std::max(sgr::kRuleLine.size(), sgr::kTextLine.size()) <= 8 ? 8 : 16;

// Puts a rule or text line that lies whole in the window at `out`, after
// `prefix` (its colour, up to 16 bytes), with its CR LF; returns where the
// next line goes.
char* put_copied_line(char* out, const Padded& prefix, std::size_t prefix_size,
                      const char* line, std::size_t size) {
  move<kPrefixMove>(out, prefix.bytes);
  out += prefix_size;
  move_window(out, line);
  out += size;
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

char* put_entry(char* out, std::size_t (*put)(char*, const char*, std::size_t),
                const char* line, std::size_t width) {
  out += put(out, line, width);
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

// The fast path. From where the reader stands, converts each following
// line that lies whole in the chunk, ends within its first kScanWindow
// bytes in LF or CR LF with no other control byte before, and keeps the
// percentage shown, while both batches have room for it. Each such line
// becomes exactly the bytes that reading it and write_body_line() would
// make, put together straight in both batches, with the state in locals
// and no test of which bulletins are open: an absent one drops its batch.
// Any other line is left to the careful path.
void convert_plain_lines(DosTextReader& reader, BulletinPair& pair,
                         ProgressLine* progress, Conversion& result) {
  DosTextWriter& ascii = pair.ascii_writer();
  DosTextWriter& ansi = pair.ansi_writer();
  const char* in = reader.plain_begin();
  const char* stop = reader.plain_end();
  std::uint64_t position = reader.position();
  std::uint64_t same_until =
      progress != nullptr ? progress->same_until() : ~std::uint64_t{0};
  char* ascii_out = ascii.free_space();
  char* ansi_out = ansi.free_space();
  std::size_t room = std::min(ascii.free_size() / kAsciiLineRoom,
                              ansi.free_size() / kAnsiLineRoom);
  std::size_t done = 0;
  for (; done < room && in < stop; ++done) {
    std::size_t end = reader.find_control(in);
    if (end >= kScanWindow) break;
    std::size_t ending = plain_line_ending(in, end);
    std::uint64_t after = position + end + ending;
    if (ending == 0 || after >= same_until) break;
    LineKind kind = classify_line(std::string_view(in, end));
    if (kind == LineKind::kEntry) {
      if (end < kFixedWidth) break;
      ascii_out = put_entry(ascii_out, put_ascii_entry, in, end);
      ansi_out = put_entry(ansi_out, put_ansi_entry, in, end);
      ++result.entry_lines;
    } else {
      bool rule = kind == LineKind::kRule;
      ascii_out = put_copied_line(ascii_out, kRulePrefix, 0, in, end);
      ansi_out = put_copied_line(
          ansi_out, rule ? kRulePrefix : kTextPrefix,
          rule ? sgr::kRuleLine.size() : sgr::kTextLine.size(), in, end);
    }
    in += end + ending;
    position = after;
  }
  if (done == 0) return;
  reader.took_until(in);
  ascii.took_until(ascii_out);
  ansi.took_until(ansi_out);
  if (progress != nullptr) progress->show_again(done);
  result.last_line_ended = true;
}

// The preamble ends with (and takes along) the first E line.
ReadOutcome skip_preamble(DosTextReader& reader, LinePiece& line) {
  for (;;) {
    ReadOutcome outcome = reader.read_line(line);
    if (outcome != ReadOutcome::kLine || is_e_line(line.text())) return outcome;
  }
}

}  // namespace

Conversion convert_echolist(Console& console, DosTextReader& reader,
                            BulletinPair& pair,
                            std::optional<std::uint64_t> size) {
  console.set_color(Color::kYellow);
  console.print("\n\n\rStandby....  Creating Echolist Bulletins \n\r");
  write_bulletin_header(pair);
  // The source may keep us waiting: the console shows the latest news first.
  reader.set_before_refill([&console] { console.flush(); });

  Conversion result;
  LinePiece line;
  ProgressLine progress(console);
  ReadOutcome outcome = skip_preamble(reader, line);
  ProgressLine* shown = size ? &progress : nullptr;
  while (outcome == ReadOutcome::kLine && !all_failed(pair)) {
    convert_plain_lines(reader, pair, shown, result);
    outcome = reader.read_line(line);
    if (outcome != ReadOutcome::kLine) break;
    if (size) progress.show_progress(reader.position(), *size);
    if (write_body_line(pair, line)) ++result.entry_lines;
    result.last_line_ended = line.lf;
  }
  reader.set_before_refill(nullptr);

  write_closing_rule(pair);
  if (outcome == ReadOutcome::kError) {
    result.outcome = ConversionOutcome::kReadFailed;
  } else if (any_failed(pair)) {
    result.outcome = ConversionOutcome::kWriteFailed;
  }
  return result;
}

// Closing pushes out the last batch, so a write failure may only show then.
RunReport run_conversion(Console& console, ByteSource& echolist,
                         std::optional<std::uint64_t> size, ByteSink* ascii,
                         ByteSink* ansi) {
  std::optional<DosTextWriter> ascii_writer;
  std::optional<DosTextWriter> ansi_writer;
  if (ascii != nullptr) ascii_writer.emplace(*ascii);
  if (ansi != nullptr) ansi_writer.emplace(*ansi);
  BulletinPair pair(ascii_writer ? &*ascii_writer : nullptr,
                    ansi_writer ? &*ansi_writer : nullptr);
  DosTextReader reader(echolist);
  RunReport report;
  report.conversion = convert_echolist(console, reader, pair, size);
  report.ascii_whole = !ascii_writer || ascii_writer->close();
  report.ansi_whole = !ansi_writer || ansi_writer->close();
  return report;
}

}  // namespace korvant
