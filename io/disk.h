// The file-system calls that the programs make, behind one small
// interface: the system's own, and in the tests a double that fails or
// stops at any one of them.
#ifndef KORVANT_IO_DISK_H_
#define KORVANT_IO_DISK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/byte_source.h"

namespace korvant {

// Which file an open file is: device and inode on POSIX systems, volume
// and file index on Windows.
struct FileIdentity {
  // Writing one name may clobber what another one reads or writes: a
  // regular file, a pipe, a FIFO or a socket. Devices, such as /dev/null or
  // NUL, may stand for several files at once.
  bool exclusive = false;
  std::uint64_t device = 0;  // device, or volume serial number
  std::uint64_t file = 0;    // inode, or file index
};

// True when `a` and `b` are one file that neither may stand in for twice.
bool same_file(const FileIdentity& a, const FileIdentity& b);

// The system's own words for error `code`, as a failed call set it.
std::string system_error_text(int code);

// What a name stands for.
enum class FileKind {
  kMissing,
  kRegular,
  kLink,
  kFolder,
  kDevice,
  kFifo,
  kSocket,
  kOther
};

// What the system tells of one name or open file.
struct FileStatus {
  FileKind kind = FileKind::kMissing;
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // last change of the bytes, in nanoseconds
  std::uint32_t mode = 0;     // permission bits
  std::int64_t owner = -1;    // user, where the system has one
  std::int64_t group = -1;    // group, likewise
  std::uint64_t links = 1;    // names the file has
};

// An open file, as Disk hands it out.
using FileHandle = int;

// Whose rights a run has: its effective user and group, or -1 where the
// system has no such numbers.
struct RunUser {
  std::int64_t user = -1;
  std::int64_t group = -1;
};

// The user and group that this process acts as.
RunUser system_run_user();

// What the process's standard input is: 0, or the system's error code.
int system_standard_input_status(FileStatus& status);

// Every call returns 0, or the system's error code of the failure.
class Disk {
 public:
  virtual ~Disk() = default;

  // What `path` itself is, a final link not followed; kMissing when
  // there is no such name.
  virtual int status(const std::string& path, FileStatus& status) = 0;
  // What the open file `handle` is.
  virtual int status(FileHandle handle, FileStatus& status) = 0;
  // What the link `path` points to, as written in it.
  virtual int read_link(const std::string& path, std::string& target) = 0;
  // `path` from the root, as any run resolves it wherever it stands: a
  // relative path counts from the current folder.
  virtual int full_path(const std::string& path, std::string& full) = 0;
  // Opens a regular file for reading, never waiting on it.
  virtual int open_read(const std::string& path, FileHandle& handle) = 0;
  // Opens the echolist for reading: a file, or a pipe that the run waits
  // on; a folder is refused.
  virtual int open_list(const std::string& path, FileHandle& handle) = 0;
  // `path` from the root with every link followed, where the system
  // has links of its own to follow; on Windows `path` itself.
  virtual int real_path(const std::string& path, std::string& real) = 0;
  // Opens `path` for writing, creating it if needed and emptying nothing;
  // `created` when this call made it. On Windows only reading is shared:
  // a second writer cannot open the file while this one has it.
  virtual int open_write(const std::string& path, FileHandle& handle,
                         bool& created) = 0;
  // Opens `path` for writing and closes it again, changing nothing: the
  // test of whether the run may write the file.
  virtual int probe_write(const std::string& path) = 0;
  // Tells whether the run may make and remove names in `folder`, changing
  // nothing: 0, or why not (a folder of another user's, a read-only
  // disk). Where the system cannot tell beforehand (Windows), 0.
  virtual int probe_folder(const std::string& folder) = 0;
  // Opens `path` to append to, creating it if needed, never waiting on it:
  // every write lands at its end, whoever else appends.
  virtual int open_append(const std::string& path, FileHandle& handle) = 0;
  // Creates `path`, which must not exist yet, for writing.
  virtual int create(const std::string& path, FileHandle& handle) = 0;
  // Reads up to `capacity` bytes; `got` 0 at the end.
  virtual int read(FileHandle handle, char* buffer, std::size_t capacity,
                   std::size_t& got) = 0;
  // Writes all `size` bytes.
  virtual int write(FileHandle handle, const char* data, std::size_t size) = 0;
  // Gives the open file `like`'s mode, and its owner and group where the
  // run may set them.
  virtual int take_owner_and_mode(FileHandle handle,
                                  const FileStatus& like) = 0;
  // Gives the open file `like`'s time of last change: a copy that stands
  // in for the old file keeps it.
  virtual int keep_time(FileHandle handle, const FileStatus& like) = 0;
  // Takes an exclusive lock of the open file, kept until it is closed;
  // `held` when another process has it. Where the open's sharing is the
  // lock already (Windows), nothing is asked of the system, and a file
  // system without locks leaves the file unlocked.
  virtual int lock(FileHandle handle, bool& held) = 0;
  // Empties the open file.
  virtual int truncate(FileHandle handle) = 0;
  // Puts the file's bytes on the disk itself.
  virtual int sync(FileHandle handle) = 0;
  // Closes the file; a late write error shows here.
  virtual int close(FileHandle handle) = 0;
  // Gives `path` the second name `link`.
  virtual int link(const std::string& path, const std::string& link) = 0;
  // Puts `from` in place of `to` in one step.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Removes the name `path`.
  virtual int remove(const std::string& path) = 0;
  // Makes the renames in `folder` last through a power cut.
  virtual int sync_folder(const std::string& folder) = 0;
  // Takes the lock `path`, creating it if needed, readable by all; `held`
  // when another process has it. The handle keeps it until closed. A link
  // at `path` is not followed, nor is anything but a regular file opened
  // or waited on: a FIFO, a device or a folder there is EINVAL.
  virtual int try_lock(const std::string& path, FileHandle& handle,
                       bool& held) = 0;
  // The names in `folder`.
  virtual int list(const std::string& folder,
                   std::vector<std::string>& names) = 0;
  // Whose rights the calls are made with.
  virtual RunUser run_user() const { return system_run_user(); }
  // What the process's standard input is: the one pipe or device that a
  // caller hands a run on purpose, rather than by a name in a folder.
  virtual int standard_input_status(FileStatus& status) {
    return system_standard_input_status(status);
  }
  // The system's words for `error`.
  virtual std::string error_text(int error) const = 0;
  // True when `error` says that a name to be made exists already.
  virtual bool name_taken(int error) const = 0;
  // The system's code for a failed read or write of a device: what a
  // file that ends before the bytes read from it once gives.
  virtual int io_error() const = 0;
};

// A file open for reading, as a source of its bytes.
class DiskFileSource : public ByteSource {
 public:
  DiskFileSource(Disk& files, FileHandle handle)
      : files_(files), handle_(handle) {}
  ReadResult read(char* buffer, std::size_t capacity) override {
    std::size_t got = 0;
    error_ = files_.read(handle_, buffer, capacity, got);
    return ReadResult{got, error_ != 0};
  }
  // The error of the read that failed.
  int error() const { return error_; }

 private:
  Disk& files_;
  FileHandle handle_;
  int error_ = 0;
};

// The system's own file calls.
Disk& system_disk();

}  // namespace korvant

#endif  // KORVANT_IO_DISK_H_
