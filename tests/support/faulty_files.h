// The programs' file calls, passed on to the system's own, but with one
// of them made to fail, or the process made to "crash" there: that call
// and every later one do nothing, as if power had gone.
#ifndef KORVANT_TESTS_SUPPORT_FAULTY_FILES_H_
#define KORVANT_TESTS_SUPPORT_FAULTY_FILES_H_

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "io/disk.h"
#include "support/durable_state.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvant::test {

// The system's error code of a failed read or write of a device, which the
// double's failures give.
inline int io_error_code() {
#ifdef _WIN32
  return ERROR_IO_DEVICE;
#else
  return EIO;
#endif
}

// What happens at the chosen call.
enum class Fault {
  kNone,           // every call goes through
  kFail,           // the call fails with the error given, the rest go through
  kCrash,          // the call and every later one do nothing
  kPowerCut,       // as a crash, and the watched folders lose what did not last
  kFailThenCrash,  // the call fails, and a later one crashes
};

// Disk with a fault at call number `at` (from 1); with
// kFailThenCrash, the crash comes at call `crash_at`.
class FaultyFiles : public Disk {
 public:
  FaultyFiles(Fault fault = Fault::kNone, int at = 0, int error = 0,
              int crash_at = 0)
      : fault_(fault), at_(at), error_(error), crash_at_(crash_at) {}

  // Notes in `state` what each call changes in the folders it watches.
  void keep_durable_state(DurableState& state) { durable_ = &state; }

  // Calls made so far, the faulty one included.
  int calls() const { return calls_; }
  // True once the fault has happened.
  bool struck() const { return struck_; }
  // The name of each call, in order.
  const std::vector<std::string>& log() const { return log_; }
  // The files opened through it and not closed yet.
  std::vector<std::string> still_open() const {
    std::vector<std::string> names;
    for (const auto& [handle, name] : names_) names.push_back(name);
    return names;
  }
  // Has `hook` called with each call's name before it is made: the world
  // changing while the update runs.
  void before_each(std::function<void(const std::string&)> hook) {
    hook_ = std::move(hook);
  }
  // Has every call for which `rule` gives an error code fail with it: a
  // file system that refuses one kind of call, or one file's.
  void fail_each(std::function<int(const std::string&)> rule) {
    rule_ = std::move(rule);
  }
  // Has every read hand out at most `limit` bytes, as a share that reads
  // short does.
  void read_at_most(std::size_t limit) { read_limit_ = limit; }

  int status(const std::string& path, FileStatus& status) override {
    if (int e = fault("status " + path)) return e;
    return real().status(path, status);
  }
  int status(FileHandle handle, FileStatus& status) override {
    if (int e = fault("status " + name_of(handle))) return e;
    return real().status(handle, status);
  }
  int read_link(const std::string& path, std::string& target) override {
    if (int e = fault("read_link " + path)) return e;
    return real().read_link(path, target);
  }
  int full_path(const std::string& path, std::string& full) override {
    if (int e = fault("full_path " + path)) return e;
    return real().full_path(path, full);
  }
  int real_path(const std::string& path, std::string& real_path) override {
    if (int e = fault("real_path " + path)) return e;
    return real().real_path(path, real_path);
  }
  int open_list(const std::string& path, FileHandle& handle) override {
    if (int e = fault("open_list " + path)) return e;
    int error = real().open_list(path, handle);
    return opened(error, handle, path);
  }
  int open_read(const std::string& path, FileHandle& handle) override {
    if (int e = fault("open_read " + path)) return e;
    int error = real().open_read(path, handle);
    return opened(error, handle, path);
  }
  int probe_folder(const std::string& folder) override {
    if (int e = fault("probe_folder " + folder)) return e;
    return real().probe_folder(folder);
  }
  int probe_write(const std::string& path) override {
    if (int e = fault("probe_write " + path)) return e;
    return real().probe_write(path);
  }
  int open_write(const std::string& path, FileHandle& handle,
                 bool& created) override {
    if (int e = fault("open_write " + path)) return e;
    int error = real().open_write(path, handle, created);
    if (error == 0 && created && durable_) {
      durable_->created(calls_, path, handle);
    }
    return opened(error, handle, path);
  }
  int open_append(const std::string& path, FileHandle& handle) override {
    if (int e = fault("open_append " + path)) return e;
    int error = real().open_append(path, handle);
    return opened(error, handle, path);
  }
  int create(const std::string& path, FileHandle& handle) override {
    if (int e = fault("create " + path)) return e;
    int error = real().create(path, handle);
    if (error == 0 && durable_) durable_->created(calls_, path, handle);
    return opened(error, handle, path);
  }
  int read(FileHandle handle, char* buffer, std::size_t capacity,
           std::size_t& got) override {
    if (int e = fault("read " + name_of(handle))) return e;
    return real().read(handle, buffer, std::min(capacity, read_limit_), got);
  }
  int write(FileHandle handle, const char* data, std::size_t size) override {
    if (int e = fault("write " + name_of(handle))) return e;
    int error = real().write(handle, data, size);
    if (error == 0 && durable_) durable_->wrote(calls_, handle, data, size);
    return error;
  }
  int take_owner_and_mode(FileHandle handle, const FileStatus& like) override {
    if (int e = fault("take_owner_and_mode " + name_of(handle))) return e;
    int error = real().take_owner_and_mode(handle, like);
    if (error == 0 && durable_) durable_->moded(calls_, handle, like.mode);
    return error;
  }
  int keep_time(FileHandle handle, const FileStatus& like) override {
    if (int e = fault("keep_time " + name_of(handle))) return e;
    return real().keep_time(handle, like);
  }
  int lock(FileHandle handle, bool& held) override {
    if (int e = fault("lock " + name_of(handle))) return e;
    return real().lock(handle, held);
  }
  int truncate(FileHandle handle) override {
    if (int e = fault("truncate " + name_of(handle))) return e;
    return real().truncate(handle);
  }
  int sync(FileHandle handle) override {
    if (int e = fault("sync " + name_of(handle))) return e;
    int error = real().sync(handle);
    if (error == 0 && durable_) durable_->synced(calls_, handle);
    return error;
  }
  // Closing changes nothing on disk, and a crash closes every file: the
  // handle goes even after a crash.
  int close(FileHandle handle) override {
    int e = fault("close " + name_of(handle));
    names_.erase(handle);
    if (durable_) durable_->closed(handle);
    int closed = real().close(handle);
    return e != 0 ? e : closed;
  }
  int link(const std::string& path, const std::string& link) override {
    if (int e = fault("link " + link)) return e;
    int error = real().link(path, link);
    if (error == 0 && durable_) durable_->linked(calls_, path, link);
    return error;
  }
  int rename(const std::string& from, const std::string& to) override {
    if (int e = fault("rename " + from + " " + to)) return e;
    int error = real().rename(from, to);
    if (error == 0 && durable_) durable_->renamed(calls_, from, to);
    return error;
  }
  int remove(const std::string& path) override {
    if (int e = fault("remove " + path)) return e;
    int error = real().remove(path);
    if (error == 0 && durable_) durable_->removed(calls_, path);
    return error;
  }
  int sync_folder(const std::string& folder) override {
    if (int e = fault("sync_folder " + folder)) return e;
    int error = real().sync_folder(folder);
    if (error == 0 && durable_) durable_->folder_synced(calls_, folder);
    return error;
  }
  int try_lock(const std::string& path, FileHandle& handle,
               bool& held) override {
    if (int e = fault("try_lock " + path)) return e;
    int error = real().try_lock(path, handle, held);
    if (error == 0 && durable_) durable_->lock_made(calls_, path);
    return opened(error, handle, path);
  }
  int list(const std::string& folder,
           std::vector<std::string>& names) override {
    if (int e = fault("list " + folder)) return e;
    return real().list(folder, names);
  }
  std::string error_text(int error) const override {
    return real().error_text(error);
  }
  bool name_taken(int error) const override { return real().name_taken(error); }
  int io_error() const override { return real().io_error(); }

 private:
  static Disk& real() { return system_disk(); }

  // `error`, after noting the name of the file that `handle` opened.
  int opened(int error, FileHandle handle, const std::string& path) {
    if (error == 0 && handle >= 0) names_[handle] = path;
    return error;
  }
  std::string name_of(FileHandle handle) const {
    auto found = names_.find(handle);
    return found == names_.end() ? "?" : found->second;
  }

  // 0 to go on with the call, or the error it gives.
  int fault(const std::string& call) {
    ++calls_;
    log_.push_back(call);
    if (hook_) hook_(call);
    if (rule_) {
      if (int e = rule_(call)) return e;
    }
    bool crashes = fault_ == Fault::kCrash || fault_ == Fault::kPowerCut;
    if (crashes && (struck_ || calls_ >= at_)) {
      struck_ = true;
      return io_error_code();
    }
    if (fault_ == Fault::kFailThenCrash && calls_ >= crash_at_) {
      return io_error_code();
    }
    if ((fault_ == Fault::kFail || fault_ == Fault::kFailThenCrash) &&
        calls_ == at_) {
      struck_ = true;
      return error_;
    }
    return 0;
  }

  Fault fault_;
  int at_;
  int error_;
  int crash_at_;
  DurableState* durable_ = nullptr;
  int calls_ = 0;
  bool struck_ = false;
  std::vector<std::string> log_;
  std::function<void(const std::string&)> hook_;
  std::function<int(const std::string&)> rule_;
  std::size_t read_limit_ = static_cast<std::size_t>(-1);
  std::map<FileHandle, std::string> names_;
};

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_FAULTY_FILES_H_
