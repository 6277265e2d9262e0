#include "io/files.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "io/system_text.h"
#define KORVANT_FSTAT _fstat64
using StatBuffer = struct _stat64;
#else
#include <unistd.h>

#include <cerrno>
#define KORVANT_FSTAT fstat
using StatBuffer = struct stat;
#endif

namespace korvant {
namespace {

namespace fs = std::filesystem;

// Binary mode: the CRT must neither translate line ends nor take 0x1A for
// the end of the file.
std::FILE* create_file(const std::string& path) {
#ifdef _WIN32
  // The narrow CRT calls would pass the path through the ANSI code page.
  return _wfopen(wide_from_utf8(path).c_str(), L"wb");
#else
  return std::fopen(path.c_str(), "wb");
#endif
}

int open_descriptor(const std::string& path) {
#ifdef _WIN32
  return _wopen(wide_from_utf8(path).c_str(), _O_RDONLY | _O_BINARY);
#else
  return ::open(path.c_str(), O_RDONLY);
#endif
}

void close_descriptor(int descriptor) {
#ifdef _WIN32
  (void)_close(descriptor);
#else
  (void)::close(descriptor);
#endif
}

// What a name stands for, as far as truncating it could destroy a file.
enum class FileKind {
  kMissing,  // nothing there yet: created by the run
  kRegular,  // a regular file
  kOther,    // a device, a directory, a pipe: never destroyed by a create
};

#ifdef _WIN32
// Which file a name is, by volume and file index.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
};

FileKind file_kind(const std::string& path, FileIdentity& identity) {
  HANDLE file =
      CreateFileW(wide_from_utf8(path).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileKind::kMissing;
  BY_HANDLE_FILE_INFORMATION info{};
  bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                 GetFileInformationByHandle(file, &info) != 0 &&
                 (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(file);
  identity = FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh,
                          info.nFileIndexLow};
  return regular ? FileKind::kRegular : FileKind::kOther;
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.index_high == b.index_high &&
         a.index_low == b.index_low;
}

// Where a name that does not exist yet leads, as Windows would resolve it.
bool same_place(const std::string& path, const std::string& other_path) {
  std::error_code error;
  // Made absolute first: a relative name with nothing existing on its way
  // would come back from weakly_canonical() as it went in.
  fs::path first = fs::absolute(wide_from_utf8(path), error);
  if (!error) first = fs::weakly_canonical(first, error);
  if (error) return false;
  fs::path second = fs::absolute(wide_from_utf8(other_path), error);
  if (!error) second = fs::weakly_canonical(second, error);
  if (error) return false;
  // Windows names differ in case only in spelling.
  return CompareStringOrdinal(first.c_str(), -1, second.c_str(), -1, TRUE) ==
         CSTR_EQUAL;
}
#else
FileKind file_kind(const std::string& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (fs::is_regular_file(status)) return FileKind::kRegular;
  if (!fs::exists(status)) return FileKind::kMissing;
  return FileKind::kOther;
}

// Where `path` leads once every symbolic link on the way is followed, the
// last one included even when what it names does not exist yet.
fs::path resolved(const std::string& path, std::error_code& error) {
  fs::path place = fs::absolute(path, error);
  // Forty hops, as the kernel allows, ends a loop of links.
  for (int hop = 0; !error && hop < 40; ++hop) {
    std::error_code missing;  // a name that does not exist is no link
    if (!fs::is_symlink(fs::symlink_status(place, missing))) break;
    fs::path target = fs::read_symlink(place, error);
    place = target.is_absolute() ? target : place.parent_path() / target;
  }
  if (error) return {};
  return fs::weakly_canonical(place, error);
}

bool same_place(const std::string& path, const std::string& other_path) {
  std::error_code first_error;
  std::error_code second_error;
  fs::path first = resolved(path, first_error);
  fs::path second = resolved(other_path, second_error);
  return !first_error && !second_error && first == second;
}
#endif

}  // namespace

InputFile::~InputFile() {
  // Closing a file that was only read cannot lose data.
  if (descriptor_ >= 0) close_descriptor(descriptor_);
}

bool InputFile::open(const std::string& path) {
  descriptor_ = open_descriptor(path);
  if (descriptor_ < 0) return false;
  // A directory opens on POSIX systems but can never be read as an echolist.
  StatBuffer info{};
  if (KORVANT_FSTAT(descriptor_, &info) == 0 &&
      (info.st_mode & S_IFMT) == S_IFDIR) {
    close_descriptor(descriptor_);
    descriptor_ = -1;
    return false;
  }
  return true;
}

std::optional<std::uint64_t> InputFile::size() const {
  StatBuffer info{};
  if (KORVANT_FSTAT(descriptor_, &info) != 0) return std::nullopt;
  // Pipes and devices report no meaningful length, and a file that claims
  // to be empty yet has lines (as /proc files do) cannot give a ratio.
  if ((info.st_mode & S_IFMT) != S_IFREG || info.st_size <= 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

// One system read, not a stdio one: fread() would wait on a pipe until the
// whole buffer is filled, while the console waits for news.
ReadResult InputFile::read(char* buffer, std::size_t capacity) {
#ifdef _WIN32
  auto asked = static_cast<unsigned>(capacity < INT_MAX ? capacity : INT_MAX);
  int got = _read(descriptor_, buffer, asked);
  if (got < 0) return ReadResult{0, true};
  return ReadResult{static_cast<std::size_t>(got), false};
#else
  for (;;) {
    ssize_t got = ::read(descriptor_, buffer, capacity);
    if (got >= 0) return ReadResult{static_cast<std::size_t>(got), false};
    if (errno != EINTR) return ReadResult{0, true};
  }
#endif
}

// Only a bulletin abandoned by a failed run is closed here; close() reports
// on every other one.
OutputFile::~OutputFile() {
  if (file_ != nullptr) (void)std::fclose(file_);
}

bool OutputFile::create(const std::string& path) {
  file_ = create_file(path);
  if (file_ == nullptr) return false;
  // The writer above batches already; unbuffered stdio makes every failure
  // show at the write that caused it instead of at some later flush.
  (void)std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool OutputFile::write(const char* data, std::size_t size) {
  return std::fwrite(data, 1, size, file_) == size;
}

bool OutputFile::close() {
  std::FILE* file = file_;
  file_ = nullptr;
  if (file == nullptr) return true;
  bool flushed = std::fflush(file) == 0;
  bool closed = std::fclose(file) == 0;
  return flushed && closed;
}

bool same_regular_file(const std::string& path, const std::string& other_path) {
#ifdef _WIN32
  // Spellings differ in case, short names and separators, so only the
  // file's identity tells.
  FileIdentity first{};
  FileIdentity second{};
  FileKind first_kind = file_kind(path, first);
  FileKind second_kind = file_kind(other_path, second);
#else
  FileKind first_kind = file_kind(path);
  FileKind second_kind = file_kind(other_path);
#endif
  if (first_kind == FileKind::kOther || second_kind == FileKind::kOther) {
    return false;
  }
  if (first_kind == FileKind::kRegular && second_kind == FileKind::kRegular) {
#ifdef _WIN32
    return same_identity(first, second);
#else
    std::error_code error;
    return fs::equivalent(path, other_path, error) && !error;
#endif
  }
  // A name that exists is never one that does not.
  if (first_kind == FileKind::kRegular || second_kind == FileKind::kRegular) {
    return false;
  }
  // Neither exists yet, but creating one may create the other.
  return same_place(path, other_path);
}

}  // namespace korvant
