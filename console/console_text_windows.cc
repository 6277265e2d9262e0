#include "console/console_text.h"

#include <windows.h>

#include "io/system_text.h"

namespace korvant {

std::string console_text(const std::string& path) {
  // Without a console of its own the process writes for one that shows the
  // OEM code page, as a redirected CRT stream would.
  UINT code_page = GetConsoleOutputCP();
  if (code_page == 0) code_page = GetOEMCP();
  return text_in_code_page(wide_from_utf8(path), code_page);
}

}  // namespace korvant
