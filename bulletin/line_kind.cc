#include "bulletin/line_kind.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvant {
namespace {

constexpr std::size_t kRuleLength = 40;
constexpr char kRuleByte = '\xC4';

bool is_fa_line(std::string_view line) {
  return line.size() > 2 && line[0] == 'F' && line[1] == 'A' && line[2] == '/';
}

// Eight bytes at a time: five compares rather than forty.
bool is_rule_line(std::string_view line) {
  static_assert(kRuleLength % 8 == 0);
  constexpr std::uint64_t kRuleWord =
      0x0101010101010101u * static_cast<unsigned char>(kRuleByte);
  if (line.size() < kRuleLength) return false;
  for (std::size_t at = 0; at < kRuleLength; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, line.data() + at, 8);
    if (word != kRuleWord) return false;
  }
  return true;
}

}  // namespace

bool is_e_line(std::string_view line) {
  return line.size() > 3 && line[0] == 'E' && line[3] == '/';
}

LineKind classify_line(std::string_view line) {
  if (is_e_line(line) || is_fa_line(line)) return LineKind::kEntry;
  if (is_rule_line(line)) return LineKind::kRule;
  return LineKind::kText;
}

}  // namespace korvant
