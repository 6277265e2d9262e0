// The control bytes of an echolist that a caller's terminal, or the BBS
// that shows a bulletin, acts on rather than shows. The list comes from
// strangers and the bulletins go to every caller, so each such byte is
// written as one visible byte instead, the same in every output, and a
// list can do no more on a caller's screen than show a character.
#ifndef KORVANT_BULLETIN_SHOWN_CONTROLS_H_
#define KORVANT_BULLETIN_SHOWN_CONTROLS_H_

#include <cstddef>
#include <string_view>

#include "bulletin/line_piece.h"

namespace korvant {

// One control byte that is shown, not sent: its name, and what a terminal
// or a BBS does with it.
struct ShownControl {
  unsigned char byte;
  const char* name;
  const char* acts;
};

// The bytes, from the terminals' own documentation (xterm's control
// sequences, the Linux console's console_codes(4), PuTTY, CTerm) and the
// BBS packages': the others (NUL, BEL, TAB, and the rest of C0 and DEL,
// which they ignore or show) stay as they are. 0x1A never reaches a
// bulletin: it ends the list.
constexpr ShownControl kShownControls[] = {
    {0x01, "SOH", "Synchronet's Ctrl-A codes: colours, clear, cursor moves"},
    {0x03, "ETX", "WWIV's Ctrl-C (heart) colour codes"},
    {0x05, "ENQ", "the terminal types its answer-back string"},
    {0x08, "BS", "moves the cursor back over what is shown"},
    {0x0B, "VT", "moves the cursor down, off the line's course"},
    {0x0C, "FF", "clears the screen, or moves the cursor down"},
    {0x0E, "SO", "switches the character set until SI; WWIV's Ctrl-N"},
    {0x0F, "SI", "switches the character set back; WWIV's Ctrl-O codes"},
    {0x18, "CAN", "cancels a sequence"},
    {0x1B, "ESC",
     "begins every escape sequence: moves, clears, titles, "
     "clipboard writes, questions to the terminal"},
};

// The byte that stands for each of them: 0xFE, the CP437 block (U+25A0) in
// the UTF-8 files and on the page.
constexpr unsigned char kShownControlSign = 0xFE;

// True when `byte` is one of kShownControls.
bool is_shown_control(unsigned char byte);

// A line piece with its shown controls replaced: the piece itself where
// it holds none, else a copy that this keeps, as readable as the piece.
class ShownPiece {
 public:
  const LinePiece& of(const LinePiece& piece);

 private:
  LinePiece copy_;
  char bytes_[LinePiece::kCapacity + LinePiece::kReadable];
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_SHOWN_CONTROLS_H_
