#include "console/console_text.h"

#ifdef _WIN32
#include <windows.h>

#include "io/system_text.h"
#endif

namespace korvant {

#ifdef _WIN32

std::string console_text(const std::string& path) {
  // Without a console of its own the process writes for one that shows the
  // OEM code page, as a redirected CRT stream would.
  UINT code_page = GetConsoleOutputCP();
  if (code_page == 0) code_page = GetOEMCP();
  return text_in_code_page(wide_from_utf8(path), code_page);
}

#else

std::string console_text(const std::string& path) { return path; }

#endif

}  // namespace korvant
