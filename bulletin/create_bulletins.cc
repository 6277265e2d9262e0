#include "bulletin/create_bulletins.h"

#include "bulletin/conversion.h"
#include "bulletin/failure_report.h"
#include "io/files.h"

namespace korvant {
namespace {

ExitStatus cannot_open(Console& console, const std::string& path) {
  return report_failure(console, "Cannot Open", path, kCannotOpen);
}

// Opens the named bulletins, then knows each by its identity to be neither
// the echolist nor the other bulletin, whatever names, links, mounts or
// case folding lead to it, then locks them, and only then truncates them.
// A file whose identity cannot be known is refused, as it may be any of
// them. On failure every file is left as it was, and the failure is
// reported; only an ANSI bulletin that cannot be emptied once the ASCII one
// has been is written off instead (`ansi_lost`), as the ASCII one is no
// longer as it was.
ExitStatus open_bulletins(Console& console, const InputFile& echolist,
                          const std::string& echolist_path,
                          const std::optional<std::string>& ascii_path,
                          OutputFile& ascii,
                          const std::optional<std::string>& ansi_path,
                          OutputFile& ansi, bool& ansi_lost) {
  auto refuse = [&](const std::string& path) {
    ascii.abandon();
    ansi.abandon();
    return cannot_open(console, path);
  };
  if (!ascii_path) return kSuccess;
  std::optional<FileIdentity> source = echolist.identity();
  if (!source) return cannot_open(console, echolist_path);
  std::optional<FileIdentity> first;
  if (!ascii.open(*ascii_path) || !(first = ascii.identity()) ||
      same_file(*first, *source)) {
    return refuse(*ascii_path);
  }
  std::optional<FileIdentity> second;
  if (ansi_path &&
      (!ansi.open(*ansi_path) || !(second = ansi.identity()) ||
       same_file(*second, *source) || same_file(*second, *first))) {
    return refuse(*ansi_path);
  }
  if (!ascii.lock()) return refuse(*ascii_path);
  if (ansi_path && !ansi.lock()) return refuse(*ansi_path);
  if (!ascii.truncate()) return refuse(*ascii_path);
  ansi_lost = ansi_path && !ansi.truncate();
  return kSuccess;
}

// Every failure is named, in the order echolist, ASCII, ANSI.
ExitStatus finish_run(Console& console, const RunReport& report,
                      const std::string& echolist_path,
                      const std::optional<std::string>& ascii_path,
                      const std::optional<std::string>& ansi_path) {
  bool ascii_whole = report.ascii_whole;
  bool ansi_whole = report.ansi_whole;
  ExitStatus status = kSuccess;
  if (report.conversion.outcome == ConversionOutcome::kReadFailed) {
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

ExitStatus create_bulletins(Console& console, Disk& disk,
                            const std::string& echolist_path,
                            const std::optional<std::string>& ascii_path,
                            const std::optional<std::string>& ansi_path) {
  InputFile echolist(disk);
  if (!echolist.open(echolist_path)) return cannot_open(console, echolist_path);
  OutputFile ascii(disk);
  OutputFile ansi(disk);
  bool ansi_lost = false;
  ExitStatus opened =
      open_bulletins(console, echolist, echolist_path, ascii_path, ascii,
                     ansi_path, ansi, ansi_lost);
  if (opened != kSuccess) return opened;
  RunReport report = run_conversion(console, echolist, echolist.size(),
                                    ascii_path ? &ascii : nullptr,
                                    ansi_path && !ansi_lost ? &ansi : nullptr);
  if (ansi_lost) report.ansi_whole = false;
  return finish_run(console, report, echolist_path, ascii_path, ansi_path);
}

}  // namespace korvant
