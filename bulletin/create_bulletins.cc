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

void copy_line(BulletinPair& pair, const LinePiece& line,
               std::string_view ansi_color) {
  pair.write_ascii_piece(line);
  pair.write_ansi_piece(ansi_color, line);
}

// An LF is never one of the bytes that classify a line, so the piece's
// bytes before it tell its kind.
void write_body_line(BulletinPair& pair, const LinePiece& line) {
  switch (classify_line(line.text())) {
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

// The preamble ends with (and takes along) the first E line.
ReadOutcome skip_preamble(DosTextReader& reader, LinePiece& line) {
  for (;;) {
    ReadOutcome outcome = reader.read_line(line);
    if (outcome != ReadOutcome::kLine || is_e_line(line.text())) return outcome;
  }
}

// The first bulletin path, ASCII before ANSI, that names the echolist or
// the other bulletin. Decided before anything is created, so that a refused
// run leaves every file as it was.
const std::optional<std::string>& refused_bulletin(
    const std::string& echolist_path,
    const std::optional<std::string>& ascii_path,
    const std::optional<std::string>& ansi_path) {
  static const std::optional<std::string> kNone;
  if (ascii_path && same_regular_file(*ascii_path, echolist_path)) {
    return ascii_path;
  }
  if (ansi_path &&
      (same_regular_file(*ansi_path, echolist_path) ||
       (ascii_path && same_regular_file(*ansi_path, *ascii_path)))) {
    return ansi_path;
  }
  return kNone;
}

// A bulletin that is being created, with the writer that serves it.
struct OpenBulletin {
  OutputFile file;
  std::optional<DosTextWriter> writer;
};

bool create_bulletin(OpenBulletin& bulletin, const std::string& path) {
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

// Closing pushes out the last batch, so a write failure may only show now.
// Every failure is named, in the order echolist, ASCII, ANSI.
ExitStatus finish_run(Console& console, ConversionOutcome outcome,
                      const std::string& echolist_path, OpenBulletin& ascii,
                      const std::optional<std::string>& ascii_path,
                      OpenBulletin& ansi,
                      const std::optional<std::string>& ansi_path) {
  bool ascii_whole = close_bulletin(ascii);
  bool ansi_whole = close_bulletin(ansi);
  ExitStatus status = kSuccess;
  if (outcome == ConversionOutcome::kReadFailed) {
    status = report_failure(console, "Cannot Read", echolist_path,
                            kCannotReadOrWrite);
  }
  if (!ascii_whole) {
    status = report_failure(console, "Cannot Write", *ascii_path,
                            kCannotReadOrWrite);
  }
  if (!ansi_whole) {
    status =
        report_failure(console, "Cannot Write", *ansi_path, kCannotReadOrWrite);
  }
  return status;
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
  // The source may keep us waiting: the console shows the latest news first.
  reader.set_before_refill([&console] { console.flush(); });

  LinePiece line;
  ProgressLine progress(console);
  ReadOutcome outcome = skip_preamble(reader, line);
  while (outcome == ReadOutcome::kLine && !all_failed(pair)) {
    outcome = reader.read_line(line);
    if (outcome != ReadOutcome::kLine) break;
    if (size) progress.show_progress(reader.position(), *size);
    write_body_line(pair, line);
  }
  reader.set_before_refill(nullptr);

  write_closing_rule(pair);
  if (outcome == ReadOutcome::kError) return ConversionOutcome::kReadFailed;
  return any_failed(pair) ? ConversionOutcome::kWriteFailed
                          : ConversionOutcome::kDone;
}

ExitStatus create_bulletins(Console& console, const std::string& echolist_path,
                            const std::optional<std::string>& ascii_path,
                            const std::optional<std::string>& ansi_path) {
  InputFile echolist;
  if (!echolist.open(echolist_path)) return cannot_open(console, echolist_path);
  std::optional<std::uint64_t> size = echolist.size();
  if (const std::optional<std::string>& refused =
          refused_bulletin(echolist_path, ascii_path, ansi_path)) {
    return cannot_open(console, *refused);
  }

  OpenBulletin ascii;
  if (ascii_path && !create_bulletin(ascii, *ascii_path)) {
    return cannot_open(console, *ascii_path);
  }
  // The ASCII bulletin, if named, now exists and is left empty on failure.
  OpenBulletin ansi;
  if (ansi_path && !create_bulletin(ansi, *ansi_path)) {
    return cannot_open(console, *ansi_path);
  }

  DosTextReader reader(echolist);
  BulletinPair pair(writer_of(ascii), writer_of(ansi));
  ConversionOutcome outcome = convert_echolist(console, reader, pair, size);
  return finish_run(console, outcome, echolist_path, ascii, ascii_path, ansi,
                    ansi_path);
}

}  // namespace korvant
