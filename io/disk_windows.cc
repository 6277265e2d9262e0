// The file-system calls on Windows, through the wide Win32 calls. A
// handle is an index into a table of the system's handles.
#include <windows.h>

#include <algorithm>

#include "io/disk.h"
#include "io/system_text.h"

namespace korvant {
namespace {

constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A bulletin that the BBS is serving is open for a moment: a rename over
// it is worth a few more tries.
constexpr int kRenameTries = 50;
constexpr DWORD kRenamePauseMs = 100;

int last_error() { return static_cast<int>(GetLastError()); }

// Writes all `size` bytes, at most 1 GiB a call; 0 or the error. A write
// that takes nothing (a broken share) would be tried for ever.
int write_all(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD put = 0;
    if (WriteFile(handle, data, asked, &put, nullptr) == 0) {
      return static_cast<int>(GetLastError());
    }
    if (put == 0) return ERROR_WRITE_FAULT;
    data += put;
    size -= put;
  }
  return 0;
}

// Which file `info` tells of, by volume and file index. A file, not a
// folder, is exclusive.
FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  identity.exclusive = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  identity.device = info.dwVolumeSerialNumber;
  identity.file =
      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return identity;
}

bool is_transient(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// A FILETIME counts 100 ns ticks from 1601, which in nanoseconds would not
// fit 64 bits; the status counts them from 1970, as on POSIX systems.
constexpr std::int64_t kTicksBefore1970 = 116444736000000000;

std::int64_t nanoseconds(const FILETIME& time) {
  std::uint64_t ticks =
      (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return (static_cast<std::int64_t>(ticks) - kTicksBefore1970) * 100;
}

FILETIME file_time(std::int64_t nanoseconds) {
  auto ticks = static_cast<std::uint64_t>(nanoseconds / 100 + kTicksBefore1970);
  FILETIME time{};
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

FileStatus status_of(HANDLE handle) {
  FileStatus status;
  status.kind = FileKind::kOther;
  DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_CHAR) status.kind = FileKind::kDevice;
  if (type == FILE_TYPE_PIPE) status.kind = FileKind::kFifo;
  BY_HANDLE_FILE_INFORMATION info{};
  if (type != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &info) == 0) {
    return status;
  }
  bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.kind = folder ? FileKind::kFolder : FileKind::kRegular;
  status.identity = identity_from(info);
  status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  status.modified = nanoseconds(info.ftLastWriteTime);
  status.links = info.nNumberOfLinks;
  return status;
}

class WindowsDisk : public Disk {
 public:
  // A link is followed by the system itself: the file it names is the one
  // looked at and replaced.
  int status(const std::string& path, FileStatus& status) override {
    status = FileStatus{};
    HANDLE handle =
        CreateFileW(wide_from_utf8(path).c_str(), 0, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                 ? 0
                 : static_cast<int>(error);
    }
    status = status_of(handle);
    (void)CloseHandle(handle);
    return 0;
  }

  int status(FileHandle handle, FileStatus& status) override {
    status = status_of(at(handle));
    return 0;
  }

  int read_link(const std::string&, std::string&) override {
    return ERROR_NOT_SUPPORTED;
  }

  // A path that names its drive or share is whole; any other counts from
  // the current folder.
  int full_path(const std::string& path, std::string& full) override {
    bool whole = path.size() >= 2 &&
                 (path[1] == ':' || ((path[0] == '\\' || path[0] == '/') &&
                                     (path[1] == '\\' || path[1] == '/')));
    if (whole) {
      full = path;
      return 0;
    }
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    DWORD length =
        GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), &folder[0]);
    if (length == 0 || length >= folder.size()) return last_error();
    folder.resize(length);
    std::string base = utf8_from_wide(folder);
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
      full = base.substr(0, 2) + path;  // the current drive's root
    } else {
      if (base.back() != '\\') base += '\\';
      full = base + path;
    }
    return 0;
  }

  // Windows' links are followed by every call that names them.
  int real_path(const std::string& path, std::string& real) override {
    real = path;
    return 0;
  }

  int open_read(const std::string& path, FileHandle& handle) override {
    return open(path, GENERIC_READ, kShareAll, OPEN_EXISTING, handle);
  }

  // A folder cannot be opened without backup semantics, and says so.
  int open_list(const std::string& path, FileHandle& handle) override {
    return open_read(path, handle);
  }

  // A bulletin or page that the BBS or the web server has open is waited
  // for, as its rename is.
  // A folder's rights on Windows are its ACL's, which only the call that
  // makes a name there can weigh.
  int probe_folder(const std::string&) override { return 0; }

  int probe_write(const std::string& path) override {
    for (int attempt = 1;; ++attempt) {
      FileHandle handle = -1;
      int error = open(path, GENERIC_WRITE, kShareAll, OPEN_EXISTING, handle);
      if (error == 0) {
        (void)close(handle);
        return 0;
      }
      if (!is_transient(static_cast<DWORD>(error)) || attempt == kRenameTries) {
        return error;
      }
      Sleep(kRenamePauseMs);
    }
  }

  int open_write(const std::string& path, FileHandle& handle,
                 bool& created) override {
    HANDLE system = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (system == INVALID_HANDLE_VALUE) return last_error();
    created = GetLastError() != ERROR_ALREADY_EXISTS;
    handle = keep(system);
    return 0;
  }

  // Shares deleting, as an interrupt may remove it while it is written.
  // FILE_APPEND_DATA alone: the system puts every write at the end.
  int open_append(const std::string& path, FileHandle& handle) override {
    return open(path, FILE_APPEND_DATA, kShareAll, OPEN_ALWAYS, handle);
  }

  int create(const std::string& path, FileHandle& handle) override {
    return open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                CREATE_NEW, handle);
  }

  int read(FileHandle handle, char* buffer, std::size_t capacity,
           std::size_t& got) override {
    DWORD asked = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
    DWORD read = 0;
    if (ReadFile(at(handle), buffer, asked, &read, nullptr) == 0) {
      DWORD error = GetLastError();
      // A pipe whose writer has finished has simply ended.
      if (error != ERROR_BROKEN_PIPE) return static_cast<int>(error);
    }
    got = read;
    return 0;
  }

  int write(FileHandle handle, const char* data, std::size_t size) override {
    return write_all(at(handle), data, size);
  }

  // A new file takes its folder's permissions, as a replaced one had.
  int take_owner_and_mode(FileHandle, const FileStatus&) override { return 0; }

  int keep_time(FileHandle handle, const FileStatus& like) override {
    FILETIME time = file_time(like.modified);
    return SetFileTime(at(handle), nullptr, nullptr, &time) != 0 ? 0
                                                                 : last_error();
  }

  // The share mode of open_write() is the lock already.
  int lock(FileHandle, bool& held) override {
    held = false;
    return 0;
  }

  int truncate(FileHandle handle) override {
    LARGE_INTEGER start{};
    if (SetFilePointerEx(at(handle), start, nullptr, FILE_BEGIN) == 0 ||
        SetEndOfFile(at(handle)) == 0) {
      return last_error();
    }
    return 0;
  }

  int sync(FileHandle handle) override {
    return FlushFileBuffers(at(handle)) != 0 ? 0 : last_error();
  }

  int close(FileHandle handle) override {
    HANDLE system = at(handle);
    handles_[static_cast<std::size_t>(handle)] = INVALID_HANDLE_VALUE;
    return CloseHandle(system) != 0 ? 0 : last_error();
  }

  int link(const std::string& path, const std::string& link) override {
    return CreateHardLinkW(wide_from_utf8(link).c_str(),
                           wide_from_utf8(path).c_str(), nullptr) != 0
               ? 0
               : last_error();
  }

  int rename(const std::string& from, const std::string& to) override {
    std::wstring source = wide_from_utf8(from);
    std::wstring target = wide_from_utf8(to);
    for (int attempt = 1;; ++attempt) {
      if (MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
          0) {
        return 0;
      }
      DWORD error = GetLastError();
      if (!is_transient(error) || attempt == kRenameTries) {
        return static_cast<int>(error);
      }
      Sleep(kRenamePauseMs);
    }
  }

  int remove(const std::string& path) override {
    return DeleteFileW(wide_from_utf8(path).c_str()) != 0 ? 0 : last_error();
  }

  // MOVEFILE_WRITE_THROUGH has put each rename on the disk already.
  int sync_folder(const std::string&) override { return 0; }

  int try_lock(const std::string& path, FileHandle& handle,
               bool& held) override {
    held = false;
    int error = open(path, GENERIC_READ, kShareAll, OPEN_ALWAYS, handle);
    if (error != 0) return error;
    OVERLAPPED whole{};
    if (LockFileEx(at(handle),
                   LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &whole) != 0) {
      return 0;
    }
    error = last_error();
    (void)close(handle);
    handle = -1;
    if (error == ERROR_LOCK_VIOLATION) {
      held = true;
      return 0;
    }
    return error;
  }

  int list(const std::string& folder,
           std::vector<std::string>& names) override {
    std::string pattern = folder;
    if (pattern.back() != '/' && pattern.back() != '\\') pattern += '\\';
    WIN32_FIND_DATAW found{};
    HANDLE search =
        FindFirstFileW(wide_from_utf8(pattern + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return last_error();
    names.clear();
    do {
      names.push_back(utf8_from_wide(found.cFileName));
    } while (FindNextFileW(search, &found) != 0);
    DWORD error = GetLastError();
    (void)FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(error);
  }

  std::string error_text(int error) const override {
    return system_error_text(error);
  }

  bool name_taken(int error) const override {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  }
  int io_error() const override { return ERROR_IO_DEVICE; }

 private:
  int open(const std::string& path, DWORD access, DWORD share, DWORD how,
           FileHandle& handle) {
    HANDLE system = CreateFileW(wide_from_utf8(path).c_str(), access, share,
                                nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (system == INVALID_HANDLE_VALUE) return last_error();
    handle = keep(system);
    return 0;
  }

  // The handle that stands for `system` from here.
  FileHandle keep(HANDLE system) {
    auto free =
        std::find(handles_.begin(), handles_.end(), INVALID_HANDLE_VALUE);
    if (free == handles_.end()) free = handles_.insert(free, system);
    *free = system;
    return static_cast<FileHandle>(free - handles_.begin());
  }

  HANDLE at(FileHandle handle) const {
    return handles_[static_cast<std::size_t>(handle)];
  }

  std::vector<HANDLE> handles_;
};

}  // namespace

std::string system_error_text(int code) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                    FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, static_cast<DWORD>(code), 0,
                                reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) {
    return "error " + std::to_string(code);
  }
  std::wstring words(text, length);
  LocalFree(text);
  // The system's text ends a sentence and a line; a message goes on.
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  return utf8_from_wide(words);
}

// Windows has no user numbers to compare: the owner checks are POSIX's.
RunUser system_run_user() { return RunUser{}; }

// Windows names no FIFOs or devices in folders: the list is never
// refused for being one.
int system_standard_input_status(FileStatus&) { return ERROR_NOT_SUPPORTED; }

Disk& system_disk() {
  static WindowsDisk files;
  return files;
}

}  // namespace korvant
