#include "bulletin/create_bulletins.h"

#include "bulletin/bulletin_templates.h"
#include "bulletin/entry_layout.h"
#include "bulletin/line_kind.h"
#include "bulletin/progress.h"
#include "bulletin/sgr.h"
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
// bytes before it tell its kind. True for an entry.
bool write_body_line(BulletinPair& pair, const LinePiece& line) {
  switch (classify_line(line.text())) {
    case LineKind::kEntry:
      write_entry_line(pair, line);
      return true;
    case LineKind::kRule:
      copy_line(pair, line, kRuleColor);
      break;
    case LineKind::kText:
      copy_line(pair, line, kTextColor);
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

// The preamble ends with (and takes along) the first E line.
ReadOutcome skip_preamble(DosTextReader& reader, LinePiece& line) {
  for (;;) {
    ReadOutcome outcome = reader.read_line(line);
    if (outcome != ReadOutcome::kLine || is_e_line(line.text())) return outcome;
  }
}

// A bulletin of the run, with the writer that serves it once it is open.
struct OpenBulletin {
  OutputFile file;
  std::optional<DosTextWriter> writer;
};

// Opens the named bulletins without truncating them, and truncates them
// only once each is known to be neither the echolist nor the other
// bulletin, whatever names, links, mounts or case folding lead to it. On
// failure every file is left as it was, and the failure is reported.
ExitStatus open_bulletins(Console& console, const InputFile& echolist,
                          const std::optional<std::string>& ascii_path,
                          OpenBulletin& ascii,
                          const std::optional<std::string>& ansi_path,
                          OpenBulletin& ansi) {
  auto refuse = [&](const std::string& path) {
    ascii.file.abandon();
    ansi.file.abandon();
    return cannot_open(console, path);
  };
  FileIdentity source = echolist.identity();
  if (ascii_path && (!ascii.file.open(*ascii_path) ||
                     same_file(ascii.file.identity(), source))) {
    return refuse(*ascii_path);
  }
  if (ansi_path &&
      (!ansi.file.open(*ansi_path) || same_file(ansi.file.identity(), source) ||
       (ascii_path &&
        same_file(ansi.file.identity(), ascii.file.identity())))) {
    return refuse(*ansi_path);
  }
  if (ascii_path && !ascii.file.truncate()) return refuse(*ascii_path);
  if (ansi_path && !ansi.file.truncate()) return refuse(*ansi_path);
  if (ascii_path) ascii.writer.emplace(ascii.file);
  if (ansi_path) ansi.writer.emplace(ansi.file);
  return kSuccess;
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
  while (outcome == ReadOutcome::kLine && !all_failed(pair)) {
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

ExitStatus create_bulletins(Console& console, const std::string& echolist_path,
                            const std::optional<std::string>& ascii_path,
                            const std::optional<std::string>& ansi_path) {
  InputFile echolist;
  if (!echolist.open(echolist_path)) return cannot_open(console, echolist_path);
  std::optional<std::uint64_t> size = echolist.size();
  OpenBulletin ascii;
  OpenBulletin ansi;
  ExitStatus opened =
      open_bulletins(console, echolist, ascii_path, ascii, ansi_path, ansi);
  if (opened != kSuccess) return opened;

  DosTextReader reader(echolist);
  BulletinPair pair(writer_of(ascii), writer_of(ansi));
  Conversion conversion = convert_echolist(console, reader, pair, size);
  return finish_run(console, conversion.outcome, echolist_path, ascii,
                    ascii_path, ansi, ansi_path);
}

}  // namespace korvant
