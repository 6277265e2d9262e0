// The system's handle of one open file, closed when it goes: a descriptor
// on POSIX systems, a HANDLE on Windows. Each system's calls are in its
// files_*.cc.
#ifndef KORVANT_IO_SYSTEM_HANDLE_H_
#define KORVANT_IO_SYSTEM_HANDLE_H_

namespace korvant {

// One open file of the system, or none; it closes the file without a word
// when it goes, so a file whose close matters is closed with close().
class SystemHandle {
 public:
#ifdef _WIN32
  using Native = void*;  // a HANDLE
#else
  using Native = int;  // a descriptor
#endif

  SystemHandle() = default;
  // Takes `native`, which may be the system's "none" of a failed open.
  explicit SystemHandle(Native native) : native_(native) {}
  ~SystemHandle() { reset(); }
  SystemHandle(const SystemHandle&) = delete;
  SystemHandle& operator=(const SystemHandle&) = delete;
  // Closes the file held before, silently, and takes `other`'s.
  SystemHandle& operator=(SystemHandle&& other) noexcept {
    if (this != &other) {
      reset();
      native_ = other.native_;
      other.native_ = kNone;
    }
    return *this;
  }

  // The system's handle, for its calls.
  Native get() const { return native_; }
  bool is_open() const;
  // Closes the file; false, with the system's error code in `error`, when
  // the close reported a failure, as a late write error.
  bool close(int& error);
  // Closes the file without a word: one only read, or one given up.
  void reset();

 private:
  Native native_ = kNone;
#ifdef _WIN32
  static constexpr Native kNone = nullptr;
#else
  static constexpr Native kNone = -1;
#endif
};

}  // namespace korvant

#endif  // KORVANT_IO_SYSTEM_HANDLE_H_
