// Echolists of the end-to-end tests with what a complete run makes of
// them, every byte written out here or built from the small fixture.
#ifndef KORVANT_TESTS_SUPPORT_LISTINGS_H_
#define KORVANT_TESTS_SUPPORT_LISTINGS_H_

#include <string>

namespace korvant::test {

// An echolist and what a complete run makes of it.
struct Listing {
  std::string echolist;
  std::string ascii;
  std::string ansi;
  std::string console;  // Standby and the percentages
};

// The progress line after every body line of `echolist`, by the rule: the
// position after the line over the size, in single precision, times 100,
// as "%.0f" prints it. The preamble ends with the echolist's second line.
std::string percentages_of(const std::string& echolist);

// The small fixture of program_fixture.h.
const Listing& small_listing();

// The small fixture's body `repeats` times over.
Listing repeated_listing(std::size_t repeats);

// The fixture's body 10,000 times over (20,000 entries): the bulletins
// take dozens of write batches, and the reader many chunks.
const Listing& large_listing();

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_LISTINGS_H_
