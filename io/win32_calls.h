// The Win32 calls that both programs' file layers make alike, in one
// place: a whole write, and a file's identity.
#ifndef KORVANT_IO_WIN32_CALLS_H_
#define KORVANT_IO_WIN32_CALLS_H_

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "io/files.h"

namespace korvant::win32 {

// Writes all `size` bytes, at most 1 GiB a call; 0 or the error. A write
// that takes nothing (a broken share) would be tried for ever.
inline int write_all(HANDLE handle, const char* data, std::size_t size) {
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
inline FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  identity.exclusive = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  identity.device = info.dwVolumeSerialNumber;
  identity.file =
      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return identity;
}

// Which file on a disk `handle` has open; a console, pipe or device has
// none.
inline FileIdentity identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &info) == 0) {
    return FileIdentity{};
  }
  return identity_from(info);
}

}  // namespace korvant::win32

#endif  // KORVANT_IO_WIN32_CALLS_H_
