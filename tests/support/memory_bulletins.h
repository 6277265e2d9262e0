// A pair of bulletins written into memory, through the writers and the
// pair that the conversion writes through.
#ifndef KORVANT_TESTS_SUPPORT_MEMORY_BULLETINS_H_
#define KORVANT_TESTS_SUPPORT_MEMORY_BULLETINS_H_

#include "bulletin/bulletin_pair.h"
#include "bulletin/dos_text_writer.h"
#include "support/memory_streams.h"

namespace korvant::test {

// Both bulletins in memory, or in the sinks given; a bulletin that is not
// open is absent from the pair.
class MemoryBulletins {
 public:
  explicit MemoryBulletins(bool ascii_open = true, bool ansi_open = true,
                           ByteSink* ascii_sink = nullptr,
                           ByteSink* ansi_sink = nullptr)
      : ascii_writer_(ascii_sink != nullptr ? *ascii_sink : ascii),
        ansi_writer_(ansi_sink != nullptr ? *ansi_sink : ansi),
        pair_(ascii_open ? &ascii_writer_ : nullptr,
              ansi_open ? &ansi_writer_ : nullptr) {}

  // The pair to write through.
  BulletinPair& pair() { return pair_; }
  // Closes both writers; true when both kept every byte.
  bool close() {
    bool ascii_whole = ascii_writer_.close();
    bool ansi_whole = ansi_writer_.close();
    return ascii_whole && ansi_whole;
  }

  MemorySink ascii;  // the ASCII bulletin's bytes, unless a sink was given
  MemorySink ansi;   // the ANSI bulletin's bytes, likewise

 private:
  DosTextWriter ascii_writer_;
  DosTextWriter ansi_writer_;
  BulletinPair pair_;
};

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_MEMORY_BULLETINS_H_
