// The ANSI bulletin as a web page: one self-contained HTML5 file, or a
// fragment for a host site's own page, with no script and nothing to
// fetch, that shows the bulletin in the 16 VGA colours on black, 80
// columns wide, its requirement codes blinking.
#ifndef KORVANT_BULLETIN_HTML_PAGE_H_
#define KORVANT_BULLETIN_HTML_PAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/byte_sink.h"

namespace korvant {

// What the sink writes around the bulletin's <pre>: a whole page, or a
// fragment (its style and the <pre> in their own <section>) that a host
// page includes. Both style only what they make.
enum class HtmlForm { kPage, kFragment };

// Takes the ANSI bulletin's bytes and writes its page to `target`. The
// page shows what a CP437 ANSI screen 80 columns wide shows: SGR
// sequences (ESC [ ... m) set the colour (0 resets, 1 makes it bright, 5
// blinks, 30-37 choose it); any other sequence ESC [ ... final byte is
// dropped; an ESC that starts none shows its CP437 glyph; CR goes back to
// the line's start and LF ends the line; TAB moves to the next multiple
// of 8, BS back one column, FF ends the line, BEL shows nothing; a line
// goes on in the next row past column 80; every other byte shows its
// CP437 character, escaped for HTML.
class HtmlPageSink : public ByteSink {
 public:
  explicit HtmlPageSink(ByteSink& target, HtmlForm form = HtmlForm::kPage);

  bool write(const char* data, std::size_t size) override;
  // Ends the page and closes the target.
  bool close() override;

 private:
  enum class State { kText, kEscape, kSequence };
  // One character cell of the row being read: its byte and its look, the
  // span class number (colour * 2, plus 1 when it blinks).
  struct Cell {
    unsigned char byte;
    unsigned char look;
  };

  void take(unsigned char byte);
  void take_sequence_byte(unsigned char byte);
  void start_sequence();
  void end_parameter();
  void apply_sgr();
  void act(unsigned char byte);
  void end_row();
  void write_cells();
  void show_look(int look);
  void put(std::string_view text);
  bool send();

  static constexpr std::size_t kColumns = 80;
  // Bytes held before they are sent, and room for one row's worth more.
  static constexpr std::size_t kBuffer = 1 << 16;
  static constexpr std::size_t kRowRoom = 4096;

  ByteSink& target_;
  HtmlForm form_;
  std::unique_ptr<char[]> buffer_{new char[kBuffer + kRowRoom]};
  std::size_t used_ = 0;
  State state_ = State::kText;
  // The sequence being read: its parameters so far (-1 for one that names
  // nothing the page shows), and the one being read.
  static constexpr std::size_t kParameters = 16;
  int parameters_[kParameters] = {};
  std::size_t count_ = 0;
  int current_ = 0;
  int digits_ = 0;
  bool current_valid_ = true;
  int color_ = 7;  // ANSI colour number, 0-7
  bool bright_ = false;
  bool blink_ = false;
  unsigned char look_ = 14;  // the look that the next character takes
  Cell row_[kColumns];
  // The cursor, kColumns once the last column is written; and the cells
  // written so far, the rest of the row being blank.
  std::size_t column_ = 0;
  std::size_t length_ = 0;
  int shown_look_ = -1;  // the span open in the page, or -1
  bool failed_ = false;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_HTML_PAGE_H_
