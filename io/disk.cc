/*
 * Tells whether two identities name one file; default-constructed ones never match.
 */
#include "io/disk.h"

namespace korvant {

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.exclusive && b.exclusive && a.device == b.device && a.file == b.file;
}

}  // namespace korvant
