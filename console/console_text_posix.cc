#include "console/console_text.h"

namespace korvant {

// The terminal takes the path's bytes as they are.
std::string console_text(const std::string& path) { return path; }

}  // namespace korvant
