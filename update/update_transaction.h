// Replacing any number of files as one: each new file is written beside
// the one it replaces, and all are put in place, or none is. A crash
// between two renames is finished by the next run.
#ifndef KORVANT_UPDATE_UPDATE_TRANSACTION_H_
#define KORVANT_UPDATE_UPDATE_TRANSACTION_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_sink.h"
#include "io/disk.h"
#include "update/update_record.h"
#include "update/update_status.h"

namespace korvant {

// How an update ended: the status, and the one line that says what
// happened, without its LF (empty for a quiet success).
struct UpdateResult {
  int status = kSuccess;  // an ExitStatus or an UpdateStatus
  std::string message;
};

// The line that ends every refusal or failure that left each file as it
// was.
extern const char* const kKeptWords;

// `path: reason; the old bulletins were kept`, with `status`.
UpdateResult kept_failure(int status, const std::string& path,
                          const std::string& reason);

// kept_failure() with the words that `files` has for `error`.
UpdateResult kept_system_failure(Disk& files, int status,
                                 const std::string& path, int error);

struct ExtraOutput;

// One file that the update replaces.
struct Target {
  std::string role;   // what it is, as "the ASCII bulletin"
  std::string named;  // as the command line names it
  std::string path;   // the file itself, links followed
  FileStatus old;     // what stands there now
  // The row of the table of outputs that says what it holds; none for
  // the two bulletins.
  const ExtraOutput* output = nullptr;
};

// Follows the links from `named` to the file they lead to, which may not
// exist yet. A refusal when the name cannot be followed, and with
// `own_folders`, when a folder that it passes through or ends in can be
// written by someone other than root and the run's user.
std::optional<UpdateResult> resolve_target(Disk& files,
                                           const std::string& named,
                                           Target& target,
                                           bool own_folders = false);

// Refuses a target that is no regular file, or cannot be written by this
// run, and with `links`, one that has other names. The files that a crash
// left are other names until the next run has dealt with them.
std::optional<UpdateResult> refuse_unsafe_target(Disk& files,
                                                 const Target& target,
                                                 bool links);

// A new file beside a target, as a sink of its bytes. Where the target
// holds a file, the bytes are first compared with it as they come, and
// the new file is made only once they differ, beginning with the bytes
// that matched: a night whose bulletin did not change writes nothing.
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

// Reads the file at `path` into `text`, to its end or, a block at a time,
// until it holds more than `limit` bytes: 0, or the error of the open or
// of the read that failed, after what came before it.
int read_start(Disk& files, const std::string& path, std::size_t limit,
               std::string& text);

// Puts every staged file in place, first to last, or none. The old
// files are kept beside the targets until the last rename, and `record`,
// which already names each new file, then tells a run after a crash to
// finish the renames, or once one has failed, to put the old files back.
// Interrupts must be held by the caller. The staged files are closed.
UpdateResult commit(Disk& files, std::vector<StagedFile*> staged,
                    UpdateRecord& record);

// What the record `record` that a crash left names, to be locked before it
// is dealt with, into `targets`: nothing where there is none or it cannot
// be read. A refusal, which names the record as `named`, when it is no
// record that a run of this program wrote: one that a user other than
// root and the run's own can write, or one that names anything but a
// hidden file of this program beside its target, in the target's folder.
std::optional<UpdateResult> record_targets(Disk& files,
                                           const std::string& record,
                                           const std::string& named,
                                           std::vector<std::string>& targets);

// Finishes what a crash cut off, as its record `record` tells: the renames
// of a commit, or the putting back of a failed one; removes the files it
// names that were never put in place, then every temporary file that an
// earlier run left beside the `targets`. The caller holds the lock of
// every file the record names and of every target, so none is in use. The
// message says what was repaired; a status other than kSuccess means the
// repair failed and the run must not go on.
// The record is refused as record_targets() refuses it, touching nothing.
UpdateResult recover(Disk& files, const std::string& record,
                     const std::string& named,
                     const std::vector<Target>& targets);

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_TRANSACTION_H_
