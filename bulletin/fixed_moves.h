// Moves of a size the compiler knows, for the lines that the fast path
// puts together in place: each is one load and one store, and may run
// past the bytes that count, which whatever comes next overwrites.
#ifndef KORVANT_BULLETIN_FIXED_MOVES_H_
#define KORVANT_BULLETIN_FIXED_MOVES_H_

#include <cstddef>
#include <cstring>
#include <string_view>

namespace korvant {

// Copies N bytes from `from` to `to`.
template <std::size_t N>
inline void move(char* to, const char* from) {
  std::memcpy(to, from, N);
}

// Copies 80 bytes: a line of the window, whatever its own length.
inline void move_window(char* to, const char* from) {
  move<16>(to, from);
  move<16>(to + 16, from + 16);
  move<16>(to + 32, from + 32);
  move<16>(to + 48, from + 48);
  move<16>(to + 64, from + 64);
}

// Sixteen bytes, `first` and `second` at their start and zeros after: a
// source that one move may read whole.
struct Padded {
  char bytes[16];
};

constexpr Padded padded(std::string_view first, std::string_view second = {}) {
  if (first.size() + second.size() > sizeof(Padded::bytes)) {
    throw "a padded sequence holds 16 bytes at most";
  }
  Padded out{};
  std::size_t at = 0;
  for (char c : first) out.bytes[at++] = c;
  for (char c : second) out.bytes[at++] = c;
  return out;
}

}  // namespace korvant

#endif  // KORVANT_BULLETIN_FIXED_MOVES_H_
