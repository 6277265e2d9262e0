// A scratch folder for one test, removed with everything in it.
#ifndef KORVANT_TESTS_SUPPORT_SCRATCH_DIR_H_
#define KORVANT_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <string>

namespace korvant::test {

// A fresh directory that is removed with everything in it.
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

 private:
  std::string path_;
};

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_SCRATCH_DIR_H_
