#include "bulletin/html_page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "bulletin/cp437.h"

namespace korvant {
namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr std::size_t kTabStop = 8;
constexpr unsigned char kPlainLook = 7 * 2;

// Every rule is under the page's own class, the keyframes under its own
// name, so that the page's <section> keeps its look inside a host's page
// and leaves the host's own: the <pre> sets what a host's rules for <pre>
// would change. A phone keeps
// the 16 px text and scrolls the <pre> sideways. The 16 VGA colours are
// in ANSI order: 0-7 as they are, 8-15 bright.
#define KORVANT_PAGE_STYLE                                             \
  ".korvant{display:block;margin:0;padding:1em 0;background:#000}\n"   \
  ".korvant pre{box-sizing:content-box;width:80ch;max-width:100%;"     \
  "margin:0 auto;padding:0;border:0;overflow-x:auto;background:#000;"  \
  "color:#aaa;font:16px/1 \"DejaVu Sans Mono\",\"Lucida Console\","    \
  "monospace;letter-spacing:0;text-align:left;white-space:pre}\n"      \
  ".korvant .c0{color:#000}.korvant .c1{color:#a00}"                   \
  ".korvant .c2{color:#0a0}.korvant .c3{color:#a50}"                   \
  ".korvant .c4{color:#00a}.korvant .c5{color:#a0a}"                   \
  ".korvant .c6{color:#0aa}.korvant .c7{color:#aaa}\n"                 \
  ".korvant .c8{color:#555}.korvant .c9{color:#f55}"                   \
  ".korvant .c10{color:#5f5}.korvant .c11{color:#ff5}"                 \
  ".korvant .c12{color:#55f}.korvant .c13{color:#f5f}"                 \
  ".korvant .c14{color:#5ff}.korvant .c15{color:#fff}\n"               \
  ".korvant .b{animation:korvant-blink 1s step-end infinite}\n"        \
  "@keyframes korvant-blink{50%{visibility:hidden}}\n"                 \
  "@media (prefers-reduced-motion:reduce){.korvant .b{animation:none;" \
  "text-decoration:underline}}\n"

// The label names the bulletin for a screen reader, as the title does.
// A parser drops one LF right after <pre>: this one, not the bulletin's.
#define KORVANT_PAGE_START                            \
  "<section class=\"korvant\" lang=\"en\" "           \
  "aria-label=\"GT Network echomail conferences\">\n" \
  "<pre>\n"

constexpr std::string_view kPageHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>GT Network echomail conferences</title>\n"
    "<style>\n"
    "html{background:#000}\n" KORVANT_PAGE_STYLE
    "</style>\n"
    "</head>\n"
    "<body>\n" KORVANT_PAGE_START;

constexpr std::string_view kFragmentHead =
    "<style>\n" KORVANT_PAGE_STYLE "</style>\n" KORVANT_PAGE_START;

constexpr std::string_view kFragmentTail = "</pre>\n</section>\n";
constexpr std::string_view kPageTail = "</pre>\n</section>\n</body>\n</html>\n";

#undef KORVANT_PAGE_STYLE
#undef KORVANT_PAGE_START

// One byte as the page writes it: its UTF-8 character, or the entity that
// HTML needs, at most 8 bytes.
struct HtmlGlyph {
  char bytes[8];
  std::size_t size;
};

std::array<HtmlGlyph, 256> html_glyphs() {
  std::array<HtmlGlyph, 256> glyphs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const Utf8Glyph& glyph = cp437_utf8(static_cast<unsigned char>(byte));
    std::memcpy(glyphs[byte].bytes, glyph.bytes, glyph.size);
    glyphs[byte].size = glyph.size;
  }
  auto set = [&glyphs](unsigned char byte, std::string_view text) {
    std::memcpy(glyphs[byte].bytes, text.data(), text.size());
    glyphs[byte].size = text.size();
  };
  set('&', "&amp;");
  set('<', "&lt;");
  set('>', "&gt;");
  set('"', "&quot;");
  set('\'', "&#39;");
  set(kEscape, "\u2190");  // an ESC that starts no sequence
  return glyphs;
}

const std::array<HtmlGlyph, 256>& kHtmlGlyphs() {
  static const std::array<HtmlGlyph, 256> glyphs = html_glyphs();
  return glyphs;
}

// What a cell's byte draws: nothing (a blink on it shows nothing, and an
// underline under it would show a lone line), a line of the box-drawing
// and block glyphs, or anything else.
enum class Ink : unsigned char { kBlank, kLine, kText };

constexpr std::array<Ink, 256> ink_of_bytes() {
  std::array<Ink, 256> ink{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    ink[byte] = byte >= 0xB0 && byte <= 0xDF ? Ink::kLine : Ink::kText;
  }
  ink[0x00] = Ink::kBlank;
  ink[' '] = Ink::kBlank;
  ink[0xFF] = Ink::kBlank;
  return ink;
}

constexpr std::array<Ink, 256> kInk = ink_of_bytes();

}  // namespace

HtmlPageSink::HtmlPageSink(ByteSink& target, HtmlForm form)
    : target_(target), form_(form) {
  static_assert(kPageHead.size() <= kBuffer, "the head must fit the buffer");
  static_assert(kColumns * (sizeof(HtmlGlyph::bytes) + 32) + 64 <= kRowRoom,
                "a row with a span per cell must fit the row's room");
  std::fill(std::begin(row_), std::end(row_), Cell{' ', kPlainLook});
  put(form_ == HtmlForm::kPage ? kPageHead : kFragmentHead);
}

// Text outside a sequence, nearly every byte, goes straight into its cell.
bool HtmlPageSink::write(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    auto byte = static_cast<unsigned char>(data[i]);
    if (state_ == State::kText && byte >= 0x20 && column_ < kColumns) {
      row_[column_++] = Cell{byte, look_};
      length_ = std::max(length_, column_);
      continue;
    }
    take(byte);
    if (failed_) return false;
  }
  return !failed_;
}

bool HtmlPageSink::close() {
  // A sequence that the bulletin left unfinished shows nothing; a last
  // line without its end shows what it holds.
  if (length_ > 0 && (used_ <= kBuffer || send())) write_cells();
  if (shown_look_ >= 0) put("</span>");
  put(form_ == HtmlForm::kPage ? kPageTail : kFragmentTail);
  bool sent = send();
  return target_.close() && sent;
}

void HtmlPageSink::put(std::string_view text) {
  if (used_ + text.size() > kBuffer + kRowRoom) send();
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

bool HtmlPageSink::send() {
  if (!failed_ && used_ > 0 && !target_.write(buffer_.get(), used_)) {
    failed_ = true;
  }
  used_ = 0;
  return !failed_;
}

void HtmlPageSink::take(unsigned char byte) {
  switch (state_) {
    case State::kText:
      if (byte == kEscape) {
        state_ = State::kEscape;
      } else {
        act(byte);
      }
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kSequence;
        start_sequence();
        return;
      }
      state_ = State::kText;
      act(kEscape);
      take(byte);
      return;
    case State::kSequence:
      take_sequence_byte(byte);
      return;
  }
}

// Parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F, then one
// final byte 0x40-0x7E; any other byte ends the sequence unused and is
// shown. The parameters are read as they come, and used only by an m.
void HtmlPageSink::take_sequence_byte(unsigned char byte) {
  if (byte >= '0' && byte <= '9') {
    // More than three digits names no attribute that the page shows.
    if (++digits_ <= 3) current_ = current_ * 10 + (byte - '0');
    return;
  }
  if (byte == ';') {
    end_parameter();
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    current_valid_ = false;
    return;
  }
  state_ = State::kText;
  if (byte >= 0x40 && byte <= 0x7E) {
    end_parameter();
    if (byte == 'm') apply_sgr();
    return;
  }
  take(byte);
}

void HtmlPageSink::start_sequence() {
  count_ = 0;
  current_ = 0;
  digits_ = 0;
  current_valid_ = true;
}

// An empty parameter counts as 0, as a terminal takes it.
void HtmlPageSink::end_parameter() {
  if (count_ < kParameters) {
    parameters_[count_++] = current_valid_ && digits_ <= 3 ? current_ : -1;
  }
  current_ = 0;
  digits_ = 0;
  current_valid_ = true;
}

void HtmlPageSink::apply_sgr() {
  for (std::size_t i = 0; i < count_; ++i) {
    int value = parameters_[i];
    if (value == 0) {
      color_ = 7;
      bright_ = false;
      blink_ = false;
    } else if (value == 1) {
      bright_ = true;
    } else if (value == 5) {
      blink_ = true;
    } else if (value >= 30 && value <= 37) {
      color_ = value - 30;
    }
  }
  look_ = static_cast<unsigned char>((color_ + (bright_ ? 8 : 0)) * 2 +
                                     (blink_ ? 1 : 0));
}

// A byte of text: the controls that a caller's terminal acts on move the
// cursor; any other byte fills the cursor's cell, in the next row once
// the row is full.
void HtmlPageSink::act(unsigned char byte) {
  switch (byte) {
    case '\r':
      column_ = 0;
      return;
    case '\n':
    case '\f':
      end_row();
      return;
    case '\a':
      return;
    case '\b':
      if (column_ > 0) --column_;
      return;
    case '\t':
      if (column_ == kColumns) end_row();
      column_ = std::min(kColumns, (column_ / kTabStop + 1) * kTabStop);
      return;
    default:
      if (column_ == kColumns) end_row();
      row_[column_++] = Cell{byte, look_};
      length_ = std::max(length_, column_);
      return;
  }
}

// Writes the row and its line end, and starts the next row blank at its
// first column.
void HtmlPageSink::end_row() {
  if (used_ > kBuffer && !send()) return;
  write_cells();
  buffer_[used_++] = '\n';
  std::fill(row_, row_ + length_, Cell{' ', kPlainLook});
  column_ = 0;
  length_ = 0;
}

// A row that draws only lines (a rule, a box's top or bottom) is hidden
// from screen readers, which would read its glyphs out one by one.
void HtmlPageSink::write_cells() {
  const std::array<HtmlGlyph, 256>& glyphs = kHtmlGlyphs();
  bool lines = false;
  bool text = false;
  for (std::size_t i = 0; i < length_; ++i) {
    lines = lines || kInk[row_[i].byte] == Ink::kLine;
    text = text || kInk[row_[i].byte] == Ink::kText;
  }
  bool hidden = lines && !text;
  if (hidden) {
    show_look(-1);
    put("<span aria-hidden=\"true\">");
  }
  for (std::size_t i = 0; i < length_; ++i) {
    const Cell& cell = row_[i];
    int look = cell.look;
    if (kInk[cell.byte] == Ink::kBlank) look &= ~1;
    if (look != shown_look_) show_look(look);
    const HtmlGlyph& glyph = glyphs[cell.byte];
    std::memcpy(buffer_.get() + used_, glyph.bytes, sizeof glyph.bytes);
    used_ += glyph.size;
  }
  if (hidden) {
    show_look(-1);
    put("</span>");
  }
}

// Closes the span open in the page and opens the one of `look`, or none
// for -1.
void HtmlPageSink::show_look(int look) {
  if (shown_look_ >= 0) put("</span>");
  shown_look_ = look;
  if (look < 0) return;
  int color = look / 2;
  char number[2] = {static_cast<char>('0' + color % 10), '1'};
  put("<span class=\"c");
  if (color >= 10) put(std::string_view(number + 1, 1));
  put(std::string_view(number, 1));
  put((look & 1) != 0 ? " b\">" : "\">");
}

}  // namespace korvant
