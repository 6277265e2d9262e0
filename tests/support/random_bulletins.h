// Random bulletins made of pieces of the shapes that a fast path tells
// apart, and a sink fed them whole or in random pieces: what the tests
// that hold a fast path to its byte-by-byte rule share.
#ifndef KORVANT_TESTS_SUPPORT_RANDOM_BULLETINS_H_
#define KORVANT_TESTS_SUPPORT_RANDOM_BULLETINS_H_

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "io/byte_sink.h"

namespace korvant::test {

// Up to `most` pieces of `pieces`, each picked at random.
inline std::string random_bulletin(std::mt19937& random,
                                   const std::vector<std::string>& pieces,
                                   std::size_t most) {
  std::string bulletin;
  std::size_t count = random() % most;
  for (std::size_t i = 0; i < count; ++i) {
    bulletin += pieces[random() % pieces.size()];
  }
  return bulletin;
}

// Writes `bytes` to `sink` whole (`longest` 0) or in pieces of 1 to
// `longest` bytes; false once a write is refused.
inline bool write_in_pieces(ByteSink& sink, const std::string& bytes,
                            std::mt19937& random, std::size_t longest) {
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t piece = longest == 0 ? bytes.size() : 1 + random() % longest;
    piece = std::min(piece, bytes.size() - at);
    if (!sink.write(bytes.data() + at, piece)) return false;
    at += piece;
  }
  return true;
}

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_RANDOM_BULLETINS_H_
