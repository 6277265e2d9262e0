// The file layer on Windows: the wide Win32 calls, since the narrow ones
// would pass every path through the ANSI code page, and every failure keeps
// its GetLastError() code.
#include <windows.h>

#include <algorithm>

#include "io/files.h"
#include "io/system_text.h"
#include "io/win32_calls.h"

namespace korvant {
namespace {

// Whatever a path may show in Windows messages, it is a handle from here.
HANDLE as_handle(const SystemHandle& file) {
  return static_cast<HANDLE>(file.get());
}

using win32::identity_of;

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

bool SystemHandle::is_open() const {
  return native_ != nullptr &&
         static_cast<HANDLE>(native_) != INVALID_HANDLE_VALUE;
}

bool SystemHandle::close(int& error) {
  if (!is_open()) return true;
  HANDLE handle = static_cast<HANDLE>(native_);
  native_ = kNone;
  if (CloseHandle(handle) == 0) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

void SystemHandle::reset() {
  if (is_open()) (void)CloseHandle(static_cast<HANDLE>(native_));
  native_ = kNone;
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
  file_ = SystemHandle(handle);
  return true;
}

std::optional<std::uint64_t> InputFile::size() const {
  LARGE_INTEGER size{};
  if (GetFileType(as_handle(file_)) != FILE_TYPE_DISK ||
      GetFileSizeEx(as_handle(file_), &size) == 0 || size.QuadPart <= 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

FileIdentity InputFile::identity() const {
  return identity_of(as_handle(file_));
}

ReadResult InputFile::read(char* buffer, std::size_t capacity) {
  DWORD asked = static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30));
  DWORD got = 0;
  if (ReadFile(as_handle(file_), buffer, asked, &got, nullptr) == 0) {
    DWORD error = GetLastError();
    // A pipe whose writer has finished has simply ended.
    if (error == ERROR_BROKEN_PIPE) return ReadResult{0, false};
    error_ = static_cast<int>(error);
    return ReadResult{0, true};
  }
  return ReadResult{got, false};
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
  file_ = SystemHandle(handle);
  path_ = path;
  return true;
}

// The share mode of open() is the lock already.
bool OutputFile::lock() { return true; }

FileIdentity OutputFile::identity() const {
  return identity_of(as_handle(file_));
}

bool OutputFile::truncate() {
  if (GetFileType(as_handle(file_)) != FILE_TYPE_DISK) return true;
  LARGE_INTEGER start{};
  if (SetFilePointerEx(as_handle(file_), start, nullptr, FILE_BEGIN) == 0 ||
      SetEndOfFile(as_handle(file_)) == 0) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  return true;
}

void OutputFile::abandon() {
  if (!file_.is_open()) return;
  file_.reset();
  if (created_) (void)DeleteFileW(wide_from_utf8(path_).c_str());
  created_ = false;
}

bool OutputFile::write(const char* data, std::size_t size) {
  int failed = win32::write_all(as_handle(file_), data, size);
  if (failed != 0) error_ = failed;
  return failed == 0;
}

bool OutputFile::close() { return file_.close(error_); }

}  // namespace korvant
