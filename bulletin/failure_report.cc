#include "bulletin/failure_report.h"

#include "console/console_text.h"
#include "console/shown_text.h"

namespace korvant {

ExitStatus report_failure(Console& console, const char* what,
                          const std::string& path, ExitStatus status) {
  console.set_color(Color::kRed);
  // A name's controls are shown, never sent to the terminal.
  console_print(console, "\a\a\n\n\r%s %s\n\n\r", what,
                console_text(shown_text(path)).c_str());
  return status;
}

}  // namespace korvant
