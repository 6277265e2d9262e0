#include "update/staged_file.h"

#include <algorithm>

#include "console/interrupts.h"
#include "update/update_names.h"

namespace korvant {
namespace {

constexpr int kNameTries = 100;
constexpr std::size_t kBlock = 1 << 16;

}  // namespace

StagedFile::StagedFile(Disk& files, const Target& target, UpdateRecord* record)
    : files_(files), target_(target), record_(record) {}

StagedFile::~StagedFile() { (void)discard(); }

int StagedFile::create() {
  // An old file that this run cannot read is not compared: the new one is
  // made, and the run goes on as far as it can without reading it.
  if (target_.old.kind != FileKind::kRegular ||
      files_.open_read(target_.path, old_) != 0) {
    old_ = -1;
    return make();
  }
  old_bytes_.reset(new char[kBlock]);
  return 0;
}

int StagedFile::make() {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    // Named in the record, and lasting there, first: a run after a crash
    // or a power cut, whatever it is asked to write, finds every file that
    // this one made.
    if (record_ != nullptr) {
      RecordStep step = target_.old.kind == FileKind::kMissing
                            ? RecordStep::kAdded
                            : RecordStep::kNew;
      error_ = record_->name_file(RecordLine{step, target_.path, ""},
                                  attempt > 0, path_);
      if (error_ != 0) {
        record_failed_ = true;
        return error_;
      }
    } else {
      path_ = sibling_name(target_.path, SiblingKind::kNew, random_tag());
    }
    // An interrupt between making the file and noting it would leave it.
    InterruptHold hold;
    error_ = files_.create(path_, handle_);
    if (error_ == 0) {
      made_ = true;
      slot_ = remove_on_interrupt(path_);
      break;
    }
    handle_ = -1;
    if (!files_.name_taken(error_)) return error_;
  }
  if (error_ == 0 && target_.old.kind == FileKind::kRegular) {
    error_ = files_.take_owner_and_mode(handle_, target_.old);
  }
  return error_;
}

bool StagedFile::write(const char* data, std::size_t size) {
  if (error_ != 0) return false;
  if (old_ >= 0) return compare(data, size);
  return write_new(data, size);
}

bool StagedFile::write_new(const char* data, std::size_t size) {
  if (handle_ < 0) return false;
  error_ = files_.write(handle_, data, size);
  if (error_ == 0) size_ += size;
  return error_ == 0;
}

// Against the old file's bytes, a block at a time; at the first block
// that differs, or past the old file's end, the new file is made.
bool StagedFile::compare(const char* data, std::size_t size) {
  while (size > 0) {
    if (!old_bytes_left()) return false;
    if (old_read_ == 0) return diverge() && write_new(data, size);
    std::size_t part = std::min(size, old_read_ - old_used_);
    if (!std::equal(data, data + part, old_bytes_.get() + old_used_)) {
      return diverge() && write_new(data, size);
    }
    old_used_ += part;
    size_ += part;
    data += part;
    size -= part;
  }
  return true;
}

// Reads the old file's next block once every byte read is compared;
// false on a read error. Past its end, nothing is left to compare.
bool StagedFile::old_bytes_left() {
  if (old_used_ < old_read_) return true;
  error_ = files_.read(old_, old_bytes_.get(), kBlock, old_read_);
  old_used_ = 0;
  if (error_ != 0) {
    old_read_failed_ = true;
    return false;
  }
  return true;
}

// Makes the new file and copies into it the old file's bytes that
// matched, read again from its start.
bool StagedFile::diverge() {
  (void)files_.close(old_);
  old_ = -1;
  if (make() != 0) return false;
  FileHandle old = -1;
  error_ = files_.open_read(target_.path, old);
  for (std::uint64_t left = size_; error_ == 0 && left > 0;) {
    std::size_t got = 0;
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
    error_ = files_.read(old, old_bytes_.get(), want, got);
    if (error_ == 0 && got == 0) error_ = files_.io_error();
    if (error_ == 0) error_ = files_.write(handle_, old_bytes_.get(), got);
    left -= got;
  }
  if (old >= 0) (void)files_.close(old);
  return error_ == 0;
}

bool StagedFile::close() {
  if (old_ >= 0 && error_ == 0) {
    // The bytes matched so far: the same file, unless the old one goes on.
    if (old_bytes_left() && old_read_ == 0) {
      unchanged_ = true;
      (void)files_.close(old_);
      old_ = -1;
      return true;
    }
    if (error_ == 0) diverge();
  }
  if (old_ >= 0) {
    (void)files_.close(old_);
    old_ = -1;
  }
  if (handle_ < 0) return error_ == 0;
  if (error_ == 0) error_ = files_.sync(handle_);
  int closed = files_.close(handle_);
  handle_ = -1;
  if (error_ == 0) error_ = closed;
  return error_ == 0;
}

bool StagedFile::discard() {
  if (old_ >= 0) (void)files_.close(old_);
  old_ = -1;
  if (handle_ >= 0) (void)files_.close(handle_);
  handle_ = -1;
  bool gone = !made_ || files_.remove(path_) == 0;
  placed();
  return gone;
}

void StagedFile::placed() {
  forget_on_interrupt(slot_);
  slot_ = -1;
  made_ = false;
}

}  // namespace korvant
