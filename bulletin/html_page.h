// The ANSI bulletin as a web page: one self-contained HTML5 file, or a
// fragment for a host site's own page, with no script and nothing to
// fetch, that shows the bulletin in the 16 VGA colours on black (its text
// in lighter ones where the VGA's would not stand out), 80 columns wide,
// its requirement codes blinking until a box above it stops them; on
// paper, dark on white.
#ifndef KORVANT_BULLETIN_HTML_PAGE_H_
#define KORVANT_BULLETIN_HTML_PAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/byte_sink.h"

namespace korvant {

struct HtmlGlyph;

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

  const char* write_whole_row(const char* at, const char* end);
  char* write_row_directly(const char* at, const char* end, char* out,
                           bool& lines, bool& text, const char*& line_end);
  char* hide_row(char* start, char* out, int shown);
  const char* take_cells(const char* at, const char* end);
  const char* take_sgr(const char* at, const char* end);
  const char* take_remembered_sgr(const char* at);
  void follows(std::size_t index);
  void take(unsigned char byte);
  void take_sequence_byte(unsigned char byte);
  void start_sequence();
  void end_parameter();
  void apply_sgr();
  void act(unsigned char byte);
  void tab();
  void put_cell(unsigned char byte);
  void end_row();
  void write_row();
  char* write_cells(char* out, bool& lines);
  char* write_cell_range(char* out, std::size_t from, std::size_t to);
  char* show_look(char* out, int look);
  void put(std::string_view text);
  bool send();

  static constexpr std::size_t kColumns = 80;
  // Cells past the last that a 16-byte move may touch.
  static constexpr std::size_t kCellSlack = 16;
  // Bytes held before they are sent, and room for one row's worth more.
  static constexpr std::size_t kBuffer = kWriteBatch;
  static constexpr std::size_t kRowRoom = 4096;

  ByteSink& target_;
  HtmlForm form_;
  const HtmlGlyph* glyphs_;  // each byte as the page writes it
  std::unique_ptr<char[]> buffer_{new char[kBuffer + kRowRoom]};
  std::size_t used_ = 0;
  State state_ = State::kText;
  // The sequence being read byte by byte: its parameters so far (-1 for
  // one that names nothing the page shows), and the one being read.
  static constexpr std::size_t kParameters = 16;
  int parameters_[kParameters] = {};
  std::size_t count_ = 0;
  int current_ = 0;
  int digits_ = 0;
  bool current_valid_ = true;
  // What a colour sequence does to the look, whatever came before: the
  // look's bits that it keeps, then those it sets. A look is its colour
  // (bit 4 bright, bits 1-3 the ANSI colour) and bit 0, blink.
  struct SgrEffect {
    unsigned char keep = 0xFF;
    unsigned char set = 0;
  };
  static void add_parameter(SgrEffect& effect, int value);
  void apply(const SgrEffect& effect);
  // The last sequences read whole, by their bytes (ESC to m, at most 16,
  // the rest zero), and what each does: a bulletin repeats a few.
  struct RememberedSgr {
    unsigned char bytes[16] = {};
    std::size_t size = 0;
    // A bit for each of its bytes; an empty slot wants more than 16 and
    // matches nothing.
    std::uint32_t wanted = ~std::uint32_t{0};
    SgrEffect effect;
    // The slot of the sequence that followed it last: a bulletin's rows
    // repeat theirs in the same order.
    std::size_t next = 0;
  };
  static constexpr std::size_t kRemembered = 32;
  RememberedSgr remembered_[kRemembered];
  // The slot of the last sequence taken, and the one tried first next:
  // always remembered_[last_slot_].next, kept apart as the page's direct
  // path would otherwise load it through last_slot_ for every sequence
  // (0.06 instructions a byte).
  std::size_t last_slot_ = 0;
  std::size_t guess_ = 0;
  // The look that the next character takes: its span's class number,
  // the VGA colour * 2, plus 1 when it blinks.
  unsigned char look_ = 14;
  // The row being read, one byte and one look per cell: those before
  // length_, and the blanks that a TAB passed.
  unsigned char bytes_[kColumns + kCellSlack];
  unsigned char looks_[kColumns + kCellSlack];
  // The cursor, kColumns once the last column is written; and the cells
  // written so far, the rest of the row being blank.
  std::size_t column_ = 0;
  std::size_t length_ = 0;
  int shown_look_ = -1;  // the span open in the page, or -1
  // The row being read is going into the cells, not straight to the page.
  bool row_by_cells_ = false;
  bool failed_ = false;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_HTML_PAGE_H_
