#include "bulletin/bulletin_update.h"

#include <random>
#include <thread>

#include "bulletin/bulletin_pair.h"
#include "bulletin/create_bulletins.h"
#include "bulletin/dos_text_reader.h"
#include "bulletin/dos_text_writer.h"
#include "bulletin/line_kind.h"
#include "console/interrupts.h"
#include "io/files.h"

namespace korvant {
namespace {

constexpr std::chrono::milliseconds kLockPoll{100};
constexpr const char* kKept = "; the old bulletins were kept";

UpdateResult failed(ExitStatus status, const std::string& path,
                    const std::string& reason) {
  return UpdateResult{status, path + ": " + reason + kKept};
}

// Where the folder part of `path` ends: after its last separator.
std::size_t name_start(const std::string& path) {
#ifdef _WIN32
  std::size_t separator = path.find_last_of("/\\:");
#else
  std::size_t separator = path.find_last_of('/');
#endif
  return separator == std::string::npos ? 0 : separator + 1;
}

// A name in the folder of `path`, hidden where a leading dot hides it, that
// no one else is likely to pick: `path`'s name, `kind` and a random tag.
std::string sibling_name(const std::string& path, const char* kind,
                         std::uint32_t tag) {
  std::size_t start = name_start(path);
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name =
      path.substr(0, start) + "." + path.substr(start) + "." + kind + "-";
  for (int i = 0; i < 6; ++i, tag >>= 5) name += kDigits[tag & 31];
  return name;
}

// Seeded from the clock and where the stack lies, not std::random_device,
// which would tie the package to the newest C library for arc4random().
std::uint32_t random_tag() {
  static std::mt19937 random = [] {
    int here = 0;
    auto now = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    auto place =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here));
    std::seed_seq seed{static_cast<std::uint32_t>(now),
                       static_cast<std::uint32_t>(now >> 32),
                       static_cast<std::uint32_t>(place),
                       static_cast<std::uint32_t>(place >> 32)};
    return std::mt19937(seed);
  }();
  return static_cast<std::uint32_t>(random());
}

// A new file beside a bulletin, which an interrupt removes again.
struct Staged {
  OutputFile file;
  std::string path;
  int slot = -1;

  ~Staged() { discard(); }
  // Removes the file if it is still there under its temporary name.
  void discard() {
    file.abandon();
    if (slot >= 0) {
      (void)remove_file(path);
      forget_on_interrupt(slot);
      slot = -1;
    }
  }
  // The file has its final name now.
  void placed() {
    forget_on_interrupt(slot);
    slot = -1;
  }
};

// Creates a temporary file beside `bulletin`; false with the error text.
bool stage(Staged& staged, const std::string& bulletin, std::string& reason) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    staged.path = sibling_name(bulletin, "new", random_tag());
    // An interrupt between creating the file and noting it would leave it.
    InterruptHold hold;
    if (staged.file.create_new(staged.path)) {
      staged.slot = remove_on_interrupt(staged.path);
      return true;
    }
    FileIdentity taken;
    if (!file_exists(staged.path, taken)) break;
  }
  reason = system_error_text(staged.file.error());
  return false;
}

// Waits up to `wait` for the lock; the result says why when it is not won.
std::optional<UpdateResult> take_lock(FileLock& lock, const std::string& path,
                                      const UpdateRequest& request) {
  auto deadline = std::chrono::steady_clock::now() + request.wait;
  while (!lock.try_lock(path)) {
    if (lock.error() != 0) {
      return failed(kCannotOpen, path, system_error_text(lock.error()));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return failed(kUpdateHeld, request.ascii,
                    "another update holds the bulletins");
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  return std::nullopt;
}

// Refuses a bulletin that is the echolist, or an ANSI bulletin that is the
// ASCII one, as far as the names that exist tell.
std::optional<UpdateResult> refuse_same_files(const InputFile& echolist,
                                              const UpdateRequest& request) {
  FileIdentity source = echolist.identity();
  FileIdentity ascii;
  bool ascii_exists = file_exists(request.ascii, ascii);
  if (ascii_exists && same_file(ascii, source)) {
    return failed(kCannotOpen, request.ascii, "is the echolist itself");
  }
  FileIdentity ansi;
  if (request.ansi && file_exists(*request.ansi, ansi)) {
    if (same_file(ansi, source)) {
      return failed(kCannotOpen, *request.ansi, "is the echolist itself");
    }
    if (ascii_exists && same_file(ansi, ascii)) {
      return failed(kCannotOpen, *request.ansi,
                    "is the ASCII bulletin under another name");
    }
  }
  return std::nullopt;
}

// Entry lines of the bulletin at `path`; 0 when there is none to read.
std::uint64_t entries_in(const std::string& path) {
  InputFile bulletin;
  if (!bulletin.open(path)) return 0;
  return count_entry_lines(bulletin);
}

// Keeps out a new list that has no entry, or fewer than half of the
// entries that the bulletin it would replace has.
std::optional<UpdateResult> refuse_incomplete(std::uint64_t entries,
                                              const UpdateRequest& request) {
  if (request.force) return std::nullopt;
  if (entries == 0) {
    return failed(kLooksIncomplete, request.echolist,
                  "the new list has no entry line");
  }
  std::uint64_t old_entries = entries_in(request.ascii);
  if (entries * 2 >= old_entries) return std::nullopt;
  return failed(kLooksIncomplete, request.echolist,
                "the new list has " + std::to_string(entries) +
                    " entry lines, fewer than half of the " +
                    std::to_string(old_entries) + " in " + request.ascii);
}

// A second name for the old ASCII bulletin, so that it can come back if
// the ANSI one cannot be replaced. Empty when there is none to keep, or
// the file system has no second names.
struct Backup {
  std::string path;
  int slot = -1;

  ~Backup() { drop(); }
  void drop() {
    if (slot < 0) return;
    (void)remove_file(path);
    forget_on_interrupt(slot);
    slot = -1;
  }
  bool restore(const std::string& bulletin) {
    int error = 0;
    if (slot < 0 || !replace_file(path, bulletin, error)) return false;
    forget_on_interrupt(slot);
    slot = -1;
    return true;
  }
};

void keep_old(Backup& backup, const std::string& bulletin) {
  FileIdentity old;
  if (!file_exists(bulletin, old)) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = sibling_name(bulletin, "old", random_tag());
    int error = 0;
    InterruptHold hold;
    if (link_file(bulletin, path, error)) {
      backup.path = path;
      backup.slot = remove_on_interrupt(path);
      return;
    }
    FileIdentity taken;
    if (!file_exists(path, taken)) return;
  }
}

// Puts the ASCII bulletin back as it was after the ANSI one failed.
void take_back_ascii(Backup& backup, const std::string& ascii,
                     bool ascii_existed) {
  if (backup.restore(ascii)) return;
  if (!ascii_existed) (void)remove_file(ascii);
}

// Renames the staged files over the bulletins, ASCII first. An interrupt
// waits until both are in place or both are back.
UpdateResult commit(Staged& ascii, Staged* ansi, const UpdateRequest& request) {
  InterruptHold hold;
  FileIdentity before;
  bool ascii_existed = file_exists(request.ascii, before);
  Backup backup;
  if (ansi != nullptr) keep_old(backup, request.ascii);
  int error = 0;
  if (!replace_file(ascii.path, request.ascii, error)) {
    return failed(kCannotReadOrWrite, request.ascii, system_error_text(error));
  }
  ascii.placed();
  if (ansi == nullptr) return UpdateResult{};
  // Two names that did not exist may still be one file (a folder that
  // ignores case): the first one placed shows it.
  FileIdentity placed;
  FileIdentity other;
  if (file_exists(request.ascii, placed) && file_exists(*request.ansi, other) &&
      same_file(placed, other)) {
    take_back_ascii(backup, request.ascii, ascii_existed);
    return failed(kCannotOpen, *request.ansi,
                  "is the ASCII bulletin under another name");
  }
  if (!replace_file(ansi->path, *request.ansi, error)) {
    take_back_ascii(backup, request.ascii, ascii_existed);
    return failed(kCannotReadOrWrite, *request.ansi, system_error_text(error));
  }
  ansi->placed();
  return UpdateResult{};
}

// Converts into the staged files; a failure names the file and its reason.
std::optional<UpdateResult> convert(Console& console, InputFile& echolist,
                                    Staged& ascii, Staged* ansi,
                                    const UpdateRequest& request,
                                    std::uint64_t& entries) {
  DosTextWriter ascii_writer(ascii.file);
  std::optional<DosTextWriter> ansi_writer;
  if (ansi != nullptr) ansi_writer.emplace(ansi->file);
  BulletinPair pair(&ascii_writer, ansi_writer ? &*ansi_writer : nullptr);
  DosTextReader reader(echolist);
  Conversion conversion =
      convert_echolist(console, reader, pair, echolist.size());
  entries = conversion.entry_lines;
  bool ascii_whole = ascii_writer.close();
  bool ansi_whole = !ansi_writer || ansi_writer->close();
  if (conversion.outcome == ConversionOutcome::kReadFailed) {
    return failed(kCannotReadOrWrite, request.echolist,
                  system_error_text(echolist.error()));
  }
  if (!ascii_whole) {
    return failed(kCannotReadOrWrite, request.ascii,
                  system_error_text(ascii.file.error()));
  }
  if (!ansi_whole) {
    return failed(kCannotReadOrWrite, *request.ansi,
                  system_error_text(ansi->file.error()));
  }
  return std::nullopt;
}

}  // namespace

std::string update_lock_path(const std::string& ascii_bulletin) {
  return ascii_bulletin + ".lock";
}

std::uint64_t count_entry_lines(ByteSource& source) {
  DosTextReader reader(source);
  LinePiece piece;
  std::uint64_t entries = 0;
  while (reader.read_line(piece) == ReadOutcome::kLine) {
    if (classify_line(piece.text()) == LineKind::kEntry) ++entries;
  }
  return entries;
}

UpdateResult update_bulletins(Console& console, const UpdateRequest& request) {
  FileLock lock;
  if (auto refused =
          take_lock(lock, update_lock_path(request.ascii), request)) {
    return *refused;
  }
  InputFile echolist;
  if (!echolist.open(request.echolist)) {
    return failed(kCannotOpen, request.echolist,
                  system_error_text(echolist.error()));
  }
  if (auto refused = refuse_same_files(echolist, request)) return *refused;

  // A temporary name would mean nothing to the sysop: the bulletin's does.
  std::string reason;
  Staged ascii;
  if (!stage(ascii, request.ascii, reason)) {
    return failed(kCannotOpen, request.ascii, reason);
  }
  Staged ansi;
  if (request.ansi && !stage(ansi, *request.ansi, reason)) {
    return failed(kCannotOpen, *request.ansi, reason);
  }
  Staged* ansi_staged = request.ansi ? &ansi : nullptr;
  std::uint64_t entries = 0;
  if (auto broken =
          convert(console, echolist, ascii, ansi_staged, request, entries)) {
    return *broken;
  }
  if (auto refused = refuse_incomplete(entries, request)) return *refused;
  return commit(ascii, ansi_staged, request);
}

}  // namespace korvant
