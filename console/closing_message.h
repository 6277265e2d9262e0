// The message that ends every good run of both programs.
#ifndef KORVANT_CONSOLE_CLOSING_MESSAGE_H_
#define KORVANT_CONSOLE_CLOSING_MESSAGE_H_

#include "console/console.h"

namespace korvant {

// Thanks the sysop in white, naming the product and its version.
void print_closing_message(Console& console);

}  // namespace korvant

#endif  // KORVANT_CONSOLE_CLOSING_MESSAGE_H_
