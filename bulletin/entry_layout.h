// The column layout of one echolist entry in both bulletins.
#ifndef KORVANT_BULLETIN_ENTRY_LAYOUT_H_
#define KORVANT_BULLETIN_ENTRY_LAYOUT_H_

#include "bulletin/bulletin_pair.h"
#include "bulletin/entry_columns.h"
#include "bulletin/line_piece.h"

namespace korvant {

// Writes an E line or FA line column by column: plain into the ASCII
// bulletin, with each column's colour (and a blinking requirement code)
// into the ANSI bulletin, ending with one LF in each.
void write_entry_line(BulletinPair& pair, const LinePiece& line);

}  // namespace korvant

#endif  // KORVANT_BULLETIN_ENTRY_LAYOUT_H_
