// A scratch folder for one test, removed with everything in it.
#ifndef KORVANT_TESTS_SUPPORT_SCRATCH_DIR_H_
#define KORVANT_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <string>

namespace korvant::test {

// A fresh directory that is removed with everything in it. It and the
// folders made in it are writable by their owner alone and open to
// everyone else, whatever the umask: korvant-update works only in folders
// that no one else can write.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's absolute path.
  const std::string& path() const { return path_; }
  // `name` inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Makes the folder `name` inside the directory, as folder() does.
  std::string folder(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_SCRATCH_DIR_H_
