// The new file of one target, written beside it only once its bytes
// differ from the old file's.
#ifndef KORVANT_UPDATE_STAGED_FILE_H_
#define KORVANT_UPDATE_STAGED_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "io/byte_sink.h"
#include "io/disk.h"
#include "update/update_record.h"
#include "update/update_target.h"

namespace korvant {

// A new file beside a target, as a sink of its bytes. Where the target
// holds a file, the bytes are first compared with it as they come, and
// the new file is made only once they differ, beginning with the bytes
// that matched: a night whose bulletin did not change writes nothing.
//
// Its states, and what moves it from one to the next:
//   comparing  create() opened the old file; write() checks each block
//              against it, and no file is made yet
//   writing    create() made the new file (no old one, or one that cannot
//              be read), or the first block that differed made it
//              (diverge()), with the bytes that matched; write() appends
//   unchanged  close() while comparing met the old file's end with every
//              byte equal: nothing was made, and unchanged() is true
//   closed     close() while writing synced and closed the new file
//   failed     a call failed, in any state: error() and failed_file() tell
//              which, and every later write() is refused
//   placed     placed(): the commit renamed it over its target, and it is
//              no longer removed with this object
//   discarded  discard(), or the destructor, in any other state: the new
//              file, if it was made, is removed
class StagedFile : public ByteSink {
 public:
  // With a `record`, the new file is written in it before it is made.
  StagedFile(Disk& files, const Target& target, UpdateRecord* record = nullptr);
  ~StagedFile() override;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Opens the old file to compare with, or, where there is none, makes the
  // new file, with the old one's owner and mode; 0 or the error.
  int create();
  bool write(const char* data, std::size_t size) override;
  // Puts the bytes on the disk and closes the file, or, when they are the
  // old file's, only closes that.
  bool close() override;
  // Removes the file, if it is still there under its temporary name;
  // false when it could not be.
  bool discard();
  // The file has the target's name now.
  void placed();
  // The error of the call that failed.
  int error() const { return error_; }
  // True when the call that failed was the record's.
  bool record_failed() const { return record_failed_; }
  // True when the call that failed read the old file to compare with it.
  bool old_read_failed() const { return old_read_failed_; }
  // The file whose call failed: the target, or the record.
  const std::string& failed_file() const {
    return record_failed_ ? record_->named() : target_.named;
  }
  // True once closed with the old file's very bytes: nothing was made.
  bool unchanged() const { return unchanged_; }
  const std::string& path() const { return path_; }
  const Target& target() const { return target_; }

 private:
  int make();
  bool compare(const char* data, std::size_t size);
  bool old_bytes_left();
  bool diverge();
  bool write_new(const char* data, std::size_t size);

  Disk& files_;
  const Target& target_;
  UpdateRecord* record_;
  bool record_failed_ = false;
  bool old_read_failed_ = false;
  std::string path_;
  FileHandle handle_ = -1;
  int slot_ = -1;
  bool made_ = false;
  int error_ = 0;
  // The bytes that have come so far, all the old file's while comparing.
  std::uint64_t size_ = 0;
  // The old file while the bytes match it, and what was read of it.
  FileHandle old_ = -1;
  std::unique_ptr<char[]> old_bytes_;
  std::size_t old_read_ = 0;
  std::size_t old_used_ = 0;
  bool unchanged_ = false;
};

}  // namespace korvant

#endif  // KORVANT_UPDATE_STAGED_FILE_H_
