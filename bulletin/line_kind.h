// How a line of the echolist body is treated.
#ifndef KORVANT_BULLETIN_LINE_KIND_H_
#define KORVANT_BULLETIN_LINE_KIND_H_

#include <string_view>

namespace korvant {

// Kind of a body line, tested in this order.
enum class LineKind {
  kEntry,  // an E line or an FA line: laid out column by column
  kRule,   // 40 or more box-drawing bytes: copied in the rule colour
  kText,   // anything else: copied in the text colour
};

// True for an E line: E at position 0 and a slash at position 3.
bool is_e_line(std::string_view line);

// The kind of a body line.
LineKind classify_line(std::string_view line);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_LINE_KIND_H_
