#include "io/files.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#ifdef _WIN32
#include "io/system_text.h"
#endif

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define KORVANT_FSTAT _fstat64
#define KORVANT_FILENO _fileno
using StatBuffer = struct _stat64;
#else
#define KORVANT_FSTAT fstat
#define KORVANT_FILENO fileno
using StatBuffer = struct stat;
#endif

namespace korvant {
namespace {

bool stat_open_file(std::FILE* file, StatBuffer& info) {
  return KORVANT_FSTAT(KORVANT_FILENO(file), &info) == 0;
}

// Binary mode in both cases: the CRT must neither translate line ends nor
// take 0x1A for the end of the file.
std::FILE* open_file(const std::string& path, bool for_writing) {
#ifdef _WIN32
  // The narrow CRT calls would pass the path through the ANSI code page.
  return _wfopen(wide_from_utf8(path).c_str(), for_writing ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), for_writing ? "wb" : "rb");
#endif
}

#ifdef _WIN32
// Which file `path` is, by volume and file index, when it is a regular file
// on disk; anything else (a device such as NUL, a directory) has none.
struct FileIdentity {
  DWORD volume;
  DWORD index_high;
  DWORD index_low;
};

bool regular_file_identity(const std::string& path, FileIdentity& identity) {
  HANDLE file =
      CreateFileW(wide_from_utf8(path).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                 GetFileInformationByHandle(file, &info) != 0 &&
                 (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(file);
  identity = FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh,
                          info.nFileIndexLow};
  return regular;
}
#endif

}  // namespace

// Closing a file that was only read cannot lose data.
InputFile::~InputFile() {
  if (file_ != nullptr) (void)std::fclose(file_);
}

bool InputFile::open(const std::string& path) {
  file_ = open_file(path, false);
  if (file_ == nullptr) return false;
  // A directory opens on POSIX systems but can never be read as an echolist.
  StatBuffer info{};
  if (stat_open_file(file_, info) && (info.st_mode & S_IFMT) == S_IFDIR) {
    (void)std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

std::optional<std::uint64_t> InputFile::size() const {
  StatBuffer info{};
  if (!stat_open_file(file_, info)) return std::nullopt;
  // Pipes and devices report no meaningful length, and a file that claims
  // to be empty yet has lines (as /proc files do) cannot give a ratio.
  if ((info.st_mode & S_IFMT) != S_IFREG || info.st_size <= 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

ReadResult InputFile::read(char* buffer, std::size_t capacity) {
  std::size_t got = std::fread(buffer, 1, capacity, file_);
  if (got < capacity && std::ferror(file_) != 0) return ReadResult{got, true};
  return ReadResult{got, false};
}

// Only a bulletin abandoned by a failed run is closed here; close() reports
// on every other one.
OutputFile::~OutputFile() {
  if (file_ != nullptr) (void)std::fclose(file_);
}

bool OutputFile::create(const std::string& path) {
  file_ = open_file(path, true);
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
  // Only a regular file can be destroyed by truncation; devices such as
  // /dev/null or NUL may stand for several outputs at once.
#ifdef _WIN32
  // Spellings differ in case, short names and separators, so only the
  // file's identity tells.
  FileIdentity first{};
  FileIdentity second{};
  return regular_file_identity(path, first) &&
         regular_file_identity(other_path, second) &&
         first.volume == second.volume &&
         first.index_high == second.index_high &&
         first.index_low == second.index_low;
#else
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  if (!std::filesystem::is_regular_file(other_path, error)) return false;
  return std::filesystem::equivalent(path, other_path, error) && !error;
#endif
}

}  // namespace korvant
