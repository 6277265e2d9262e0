#include "console/closing_message.h"

#include "io/version.h"

namespace korvant {

void print_closing_message(Console& console) {
  console.set_color(Color::kWhite);
  console.print("\n\n\rThank You For Using " KORVANT_PRODUCT "\n\n\r");
}

}  // namespace korvant
