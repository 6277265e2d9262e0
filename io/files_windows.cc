// The file layer on Windows: the wide Win32 calls, since the narrow ones
// would pass every path through the ANSI code page, and every failure keeps
// its GetLastError() code.
#include <windows.h>

#include <algorithm>

#include "io/files.h"
#include "io/system_text.h"

namespace korvant {
namespace {

// Whatever a path may show in Windows messages, it is a handle from here.
HANDLE as_handle(void* handle) { return static_cast<HANDLE>(handle); }

bool is_open(void* handle) {
  return handle != nullptr && as_handle(handle) != INVALID_HANDLE_VALUE;
}

FileIdentity identity_of(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &info) == 0) {
    return identity;
  }
  identity.exclusive = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  identity.device = info.dwVolumeSerialNumber;
  identity.file =
      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return identity;
}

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

InputFile::~InputFile() {
  // Closing a file that was only read cannot lose data.
  if (is_open(handle_)) (void)CloseHandle(as_handle(handle_));
}

// A directory does not open without FILE_FLAG_BACKUP_SEMANTICS.
bool InputFile::open(const std::string& path) {
  HANDLE handle =
      CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  handle_ = handle;
  return true;
}

std::optional<std::uint64_t> InputFile::size() const {
  LARGE_INTEGER size{};
  if (GetFileType(as_handle(handle_)) != FILE_TYPE_DISK ||
      GetFileSizeEx(as_handle(handle_), &size) == 0 || size.QuadPart <= 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

FileIdentity InputFile::identity() const {
  return identity_of(as_handle(handle_));
}

ReadResult InputFile::read(char* buffer, std::size_t capacity) {
  DWORD asked = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
  DWORD got = 0;
  if (ReadFile(as_handle(handle_), buffer, asked, &got, nullptr) == 0) {
    DWORD error = GetLastError();
    // A pipe whose writer has finished has simply ended.
    if (error == ERROR_BROKEN_PIPE) return ReadResult{0, false};
    error_ = static_cast<int>(error);
    return ReadResult{0, true};
  }
  return ReadResult{got, false};
}

// Only a bulletin abandoned by a failed run is closed here; close() reports
// on every other one.
OutputFile::~OutputFile() {
  if (is_open(handle_)) (void)CloseHandle(as_handle(handle_));
}

// Sharing only reading is the lock: a second writer, another korvant among
// them, cannot open the file while this one has it.
bool OutputFile::open(const std::string& path) {
  std::wstring wide = wide_from_utf8(path);
  HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  created_ = GetLastError() != ERROR_ALREADY_EXISTS;
  handle_ = handle;
  path_ = path;
  return true;
}

FileIdentity OutputFile::identity() const {
  return identity_of(as_handle(handle_));
}

bool OutputFile::truncate() {
  if (GetFileType(as_handle(handle_)) != FILE_TYPE_DISK) return true;
  LARGE_INTEGER start{};
  if (SetFilePointerEx(as_handle(handle_), start, nullptr, FILE_BEGIN) == 0 ||
      SetEndOfFile(as_handle(handle_)) == 0) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

void OutputFile::abandon() {
  if (!is_open(handle_)) return;
  (void)CloseHandle(as_handle(handle_));
  handle_ = nullptr;
  if (created_) (void)DeleteFileW(wide_from_utf8(path_).c_str());
  created_ = false;
}

bool OutputFile::write(const char* data, std::size_t size) {
  while (size > 0) {
    DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD put = 0;
    if (WriteFile(as_handle(handle_), data, asked, &put, nullptr) == 0) {
      error_ = static_cast<int>(GetLastError());
      return false;
    }
    data += put;
    size -= put;
  }
  return true;
}

bool OutputFile::close() {
  void* handle = handle_;
  handle_ = nullptr;
  if (!is_open(handle)) return true;
  if (CloseHandle(as_handle(handle)) == 0) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

}  // namespace korvant
