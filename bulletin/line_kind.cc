#include "bulletin/line_kind.h"

#include <cstddef>

namespace korvant {
namespace {

constexpr std::size_t kRuleLength = 40;
constexpr char kRuleByte = '\xC4';

bool is_fa_line(std::string_view line) {
  return line.size() > 2 && line[0] == 'F' && line[1] == 'A' && line[2] == '/';
}

bool is_rule_line(std::string_view line) {
  if (line.size() < kRuleLength) return false;
  return line.substr(0, kRuleLength).find_first_not_of(kRuleByte) ==
         std::string_view::npos;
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
