#include "bulletin/create_bulletins.h"

#include "bulletin/bulletin_templates.h"
#include "bulletin/entry_layout.h"
#include "bulletin/line_kind.h"
#include "bulletin/progress.h"
#include "bulletin/sgr.h"
#include "console/console_text.h"
#include "io/files.h"

namespace korvant {
namespace {

constexpr std::string_view kRuleColor = sgr::kBrightBlue;
constexpr std::string_view kTextColor = sgr::kBrightYellow;

ExitStatus cannot_open(Console& console, const std::string& path) {
  return report_failure(console, "Cannot Open", path, kCannotOpen);
}

void copy_line(BulletinPair& pair, const LineBuffer& line,
               std::string_view ansi_color) {
  pair.write_ascii_piece(line.view());
  pair.write_ansi_piece(ansi_color);
  pair.write_ansi_piece(line.view());
}

void write_body_line(BulletinPair& pair, const LineBuffer& line) {
  switch (classify_line(line.view())) {
    case LineKind::kEntry:
      write_entry_line(pair, line);
      break;
    case LineKind::kRule:
      copy_line(pair, line, kRuleColor);
      break;
    case LineKind::kText:
      copy_line(pair, line, kTextColor);
      break;
  }
}

bool any_failed(const BulletinPair& pair) {
  return pair.ascii_failed() || pair.ansi_failed();
}

// The preamble ends with (and takes along) the first E line.
ReadOutcome skip_preamble(DosTextReader& reader, LineBuffer& line) {
  for (;;) {
    ReadOutcome outcome = reader.read_line(line);
    if (outcome != ReadOutcome::kLine || is_e_line(line.view())) return outcome;
  }
}

// A bulletin that is being created, with the writer that serves it.
struct OpenBulletin {
  OutputFile file;
  std::optional<DosTextWriter> writer;
};

// Creates the bulletin at `path` unless it would destroy a file that is
// already in use by this run.
bool create_bulletin(OpenBulletin& bulletin, const std::string& path,
                     const std::string& echolist_path,
                     const std::optional<std::string>& ascii_path) {
  if (same_regular_file(path, echolist_path)) return false;
  if (ascii_path && same_regular_file(path, *ascii_path)) return false;
  if (!bulletin.file.create(path)) return false;
  bulletin.writer.emplace(bulletin.file);
  return true;
}

DosTextWriter* writer_of(OpenBulletin& bulletin) {
  return bulletin.writer ? &*bulletin.writer : nullptr;
}

// Closes a bulletin, if it was opened; false if any of its bytes were lost.
bool close_bulletin(OpenBulletin& bulletin) {
  return !bulletin.writer || bulletin.writer->close();
}

}  // namespace

ExitStatus report_failure(Console& console, const char* what,
                          const std::string& path, ExitStatus status) {
  console.set_color(Color::kRed);
  console_print(console, "\a\a\n\n\r%s %s\n\n\r", what,
                console_text(path).c_str());
  return status;
}

ConversionOutcome convert_echolist(Console& console, DosTextReader& reader,
                                   BulletinPair& pair,
                                   std::optional<std::uint64_t> size) {
  console.set_color(Color::kYellow);
  console.print("\n\n\rStandby....  Creating Echolist Bulletins \n\r");
  write_bulletin_header(pair);

  LineBuffer line;
  ProgressLine progress(console);
  ReadOutcome outcome = skip_preamble(reader, line);
  while (outcome == ReadOutcome::kLine) {
    if (any_failed(pair)) return ConversionOutcome::kWriteFailed;
    // The source may keep us waiting: show the latest percentage first.
    if (reader.needs_refill()) console.flush();
    outcome = reader.read_line(line);
    if (outcome != ReadOutcome::kLine) break;
    if (size) progress.show_progress(reader.position(), *size);
    write_body_line(pair, line);
  }
  if (outcome == ReadOutcome::kError) return ConversionOutcome::kReadFailed;

  write_closing_rule(pair);
  return any_failed(pair) ? ConversionOutcome::kWriteFailed
                          : ConversionOutcome::kDone;
}

ExitStatus create_bulletins(Console& console, const std::string& echolist_path,
                            const std::optional<std::string>& ascii_path,
                            const std::optional<std::string>& ansi_path) {
  InputFile echolist;
  if (!echolist.open(echolist_path)) return cannot_open(console, echolist_path);
  std::optional<std::uint64_t> size = echolist.size();

  OpenBulletin ascii;
  if (ascii_path && !create_bulletin(ascii, *ascii_path, echolist_path, {})) {
    return cannot_open(console, *ascii_path);
  }
  OpenBulletin ansi;
  if (ansi_path &&
      !create_bulletin(ansi, *ansi_path, echolist_path, ascii_path)) {
    return cannot_open(console, *ansi_path);
  }

  DosTextReader reader(echolist);
  BulletinPair pair(writer_of(ascii), writer_of(ansi));
  ConversionOutcome outcome = convert_echolist(console, reader, pair, size);

  // Closing pushes out the last batch, so a write failure may only show
  // now; after a read failure it keeps what was converted up to it.
  bool ascii_whole = close_bulletin(ascii);
  bool ansi_whole = close_bulletin(ansi);
  if (outcome == ConversionOutcome::kReadFailed) {
    return report_failure(console, "Cannot Read", echolist_path,
                          kCannotReadOrWrite);
  }
  if (!ascii_whole) {
    return report_failure(console, "Cannot Write", *ascii_path,
                          kCannotReadOrWrite);
  }
  if (!ansi_whole) {
    return report_failure(console, "Cannot Write", *ansi_path,
                          kCannotReadOrWrite);
  }
  return kSuccess;
}

}  // namespace korvant
