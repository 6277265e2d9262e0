#include "io/files.h"

#include <climits>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <filesystem>
#include <system_error>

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
  namespace fs = std::filesystem;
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
// Plain POSIX calls rather than std::filesystem, which would link half of
// the C++ library's locale support into the program and its start-up.
FileKind file_kind(const std::string& path, struct stat& info) {
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing
                                               : FileKind::kOther;
  }
  return S_ISREG(info.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

// `place` with the last component taken off.
std::string parent_of(const std::string& place) {
  std::size_t slash = place.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/"
                                                  : place.substr(0, slash);
}

// `path` made absolute; empty when the working folder is unknown.
std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char* folder = ::getcwd(nullptr, 0);
  if (folder == nullptr) return {};
  std::string place = std::string(folder) + "/" + path;
  std::free(folder);
  return place;
}

// Follows `place` while it is a symbolic link, even one whose target does
// not exist yet; forty hops, as the kernel allows, end a loop of links.
std::string follow_links(std::string place) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(place.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    ssize_t size = ::readlink(place.c_str(), target.data(), target.size());
    if (size < 0) return {};
    target.resize(static_cast<std::size_t>(size));
    if (target.empty() || target[0] != '/') {
      target = parent_of(place).append("/").append(target);
    }
    place = std::move(target);
  }
  return place;
}

// The canonical form of the longest part of `place` that exists, with the
// rest appended; "." and ".." in the rest are taken as written.
std::string canonical_as_far_as_it_exists(const std::string& place) {
  std::string head = place;
  std::string tail;
  for (;;) {
    char* real = ::realpath(head.c_str(), nullptr);
    if (real != nullptr) {
      std::string canonical = real;
      std::free(real);
      return canonical + tail;
    }
    if (head == "/") return {};
    std::size_t slash = head.find_last_of('/');
    tail.insert(0, head, slash, std::string::npos);
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

// Where `path` leads once every symbolic link on the way is followed, the
// last one included; empty when that cannot be told.
std::string resolved(const std::string& path) {
  std::string place = follow_links(absolute(path));
  if (place.empty()) return {};
  std::string canonical = canonical_as_far_as_it_exists(place);
  if (canonical.empty()) return {};
  // Take "." and ".." of the part that does not exist yet.
  std::string result;
  std::size_t start = 0;
  while (start <= canonical.size()) {
    std::size_t end = canonical.find('/', start);
    if (end == std::string::npos) end = canonical.size();
    std::string part = canonical.substr(start, end - start);
    if (part == "..") {
      result = parent_of(result.empty() ? "/" : result);
      if (result == "/") result.clear();
    } else if (!part.empty() && part != ".") {
      result += "/" + part;
    }
    start = end + 1;
  }
  return result.empty() ? "/" : result;
}

bool same_place(const std::string& path, const std::string& other_path) {
  std::string first = resolved(path);
  return !first.empty() && first == resolved(other_path);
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
  struct stat first {};
  struct stat second {};
  FileKind first_kind = file_kind(path, first);
  FileKind second_kind = file_kind(other_path, second);
#endif
  if (first_kind == FileKind::kOther || second_kind == FileKind::kOther) {
    return false;
  }
  if (first_kind == FileKind::kRegular && second_kind == FileKind::kRegular) {
#ifdef _WIN32
    return same_identity(first, second);
#else
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
