#include "bulletin/bulletin_pair.h"

namespace korvant {
namespace {

// Takes every byte and keeps none.
class DroppingSink : public ByteSink {
 public:
  bool write(const char*, std::size_t) override { return true; }
  bool close() override { return true; }
};

}  // namespace

DosTextWriter& BulletinPair::dropped() {
  static DroppingSink nowhere;
  static DosTextWriter writer(nowhere);
  return writer;
}

}  // namespace korvant
