// The fixed text that opens and closes every bulletin: boxed title, legend,
// column header, and the closing rule.
#ifndef KORVANT_BULLETIN_BULLETIN_TEMPLATES_H_
#define KORVANT_BULLETIN_BULLETIN_TEMPLATES_H_

#include <array>
#include <cstddef>
#include <string>

#include "bulletin/bulletin_pair.h"

namespace korvant {

// Number of lines in each bulletin's header.
constexpr std::size_t kHeaderLineCount = 29;

// A bulletin header, line by line, each line with its own LFs.
using HeaderLines = std::array<std::string, kHeaderLineCount>;

// The ASCII bulletin's header: code page 437, no colour.
const HeaderLines& ascii_header_lines();

// The ANSI bulletin's header: the same text with its colour sequences.
const HeaderLines& ansi_header_lines();

// Writes the header into each open bulletin.
void write_bulletin_header(BulletinPair& pair);

// Writes the rule that ends each open bulletin.
void write_closing_rule(BulletinPair& pair);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_BULLETIN_TEMPLATES_H_
