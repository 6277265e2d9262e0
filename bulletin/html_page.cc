#include "bulletin/html_page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "bulletin/byte_masks.h"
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
// HTML needs, at most 8 bytes; and whether it draws a line.
struct HtmlGlyph {
  char bytes[8];
  std::uint8_t size;
  bool line;
};

// The box-drawing and block glyphs: a row of nothing else, and blanks, is
// a rule or a box's edge.
constexpr bool is_line_byte(std::size_t byte) {
  return byte >= 0xB0 && byte <= 0xDF;
}

// True for a byte that draws nothing: a blink on it shows nothing, and an
// underline under it would show a lone line.
constexpr bool is_blank_byte(std::size_t byte) {
  return byte == 0x00 || byte == ' ' || byte == 0xFF;
}

std::array<HtmlGlyph, 256> html_glyphs() {
  std::array<HtmlGlyph, 256> glyphs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const Utf8Glyph& glyph = cp437_utf8(static_cast<unsigned char>(byte));
    std::memcpy(glyphs[byte].bytes, glyph.bytes, glyph.size);
    glyphs[byte].size = glyph.size;
    glyphs[byte].line = is_line_byte(byte);
  }
  auto set = [&glyphs](unsigned char byte, std::string_view text) {
    std::memcpy(glyphs[byte].bytes, text.data(), text.size());
    glyphs[byte].size = static_cast<std::uint8_t>(text.size());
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

// The tags that open a look's span, with and without the close of the
// span before: at most 32 bytes, moved whole.
struct SpanTag {
  char bytes[32];
  std::size_t size;
};

struct SpanTags {
  SpanTag open[32];
  SpanTag after_span[32];
};

SpanTags span_tags() {
  SpanTags tags{};
  for (int look = 0; look < 32; ++look) {
    std::string text = "<span class=\"c" + std::to_string(look / 2) +
                       ((look & 1) != 0 ? " b\">" : "\">");
    std::string switched = "</span>" + text;
    std::memcpy(tags.open[look].bytes, text.data(), text.size());
    tags.open[look].size = text.size();
    std::memcpy(tags.after_span[look].bytes, switched.data(), switched.size());
    tags.after_span[look].size = switched.size();
  }
  return tags;
}

const SpanTags& kSpanTags() {
  static const SpanTags tags = span_tags();
  return tags;
}

constexpr std::string_view kHiddenStart = "<span aria-hidden=\"true\">";
constexpr std::string_view kSpanEnd = "</span>";

}  // namespace

HtmlPageSink::HtmlPageSink(ByteSink& target, HtmlForm form)
    : target_(target), form_(form) {
  static_assert(kPageHead.size() <= kBuffer, "the head must fit the buffer");
  // A row twice over (once shown, once hidden), each cell with a span.
  static_assert(2 * kColumns * (8 + 32) + 64 <= kRowRoom,
                "a row must fit the row's room");
  std::memset(bytes_, ' ', sizeof bytes_);
  std::memset(looks_, kPlainLook, sizeof looks_);
  put(form_ == HtmlForm::kPage ? kPageHead : kFragmentHead);
}

// Most bytes take one of two short ways: a run of characters goes into
// the row's cells sixteen at a time, and a whole colour sequence is read
// at once. Anything else, and a sequence cut by the end of the data, goes
// byte by byte.
bool HtmlPageSink::write(const char* data, std::size_t size) {
  const char* at = data;
  const char* const end = data + size;
  while (at < end) {
    if (state_ == State::kText) {
      at = take_cells(at, end);
      if (at == end) break;
      auto byte = static_cast<unsigned char>(*at);
      if (byte >= 0x20) {
        put_cell(byte);
        ++at;
        continue;
      }
      if (byte == kEscape) {
        if (const char* next = take_sgr(at, end)) {
          at = next;
          continue;
        }
      }
    }
    take(static_cast<unsigned char>(*at++));
    if (failed_) return false;
  }
  return !failed_;
}

bool HtmlPageSink::close() {
  // A sequence that the bulletin left unfinished shows nothing; a last
  // line without its end shows what it holds.
  if (length_ > 0 && (used_ <= kBuffer || send())) write_row();
  if (shown_look_ >= 0) put(kSpanEnd);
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

// Bytes from 0x20 up, up to the first control, into the cells at the
// cursor, sixteen at a time: each move may run past its bytes, into cells
// that nothing wrote, which a TAB blanks before they are shown.
const char* HtmlPageSink::take_cells(const char* at, const char* end) {
  // Behind the cells written (after a CR or a BS) a move would overwrite
  // some: the bytes go one at a time.
  while (end - at >= 16 && column_ >= length_) {
    std::uint32_t controls = byte_masks::controls_16(at);
    std::size_t run = controls != 0 ? byte_masks::lowest(controls) : 16;
    if (run == 0) return at;
    if (column_ == kColumns) end_row();
    std::size_t taken = std::min(run, kColumns - column_);
    std::memcpy(bytes_ + column_, at, 16);
    std::memset(looks_ + column_, look_, 16);
    column_ += taken;
    length_ = std::max(length_, column_);
    at += taken;
  }
  return at;
}

// ESC [ digits and semicolons m, whole in the data, read at once with the
// rules of the byte-by-byte reader: each parameter of at most three digits
// (an empty one is 0), at most sixteen. Where past the sequence reading
// goes on, or nullptr for a sequence that it leaves to that reader.
const char* HtmlPageSink::take_sgr(const char* at, const char* end) {
  if (const char* next = take_remembered_sgr(at, end)) return next;
  if (end - at < 3 || at[1] != '[') return nullptr;
  SgrEffect effect;
  const char* p = at + 2;
  for (std::size_t count = 1;; ++count) {
    int value = 0;
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
    if (p == end || p - digits > 3 || count > kParameters) return nullptr;
    if (value == 0) {
      effect = SgrEffect{true, false, false, -1};
    } else if (value == 1) {
      effect.bright = true;
    } else if (value == 5) {
      effect.blink = true;
    } else if (value >= 30 && value <= 37) {
      effect.color = value - 30;
    }
    char last = *p++;
    if (last == 'm') break;
    if (last != ';') return nullptr;
  }
  apply(effect);
  auto size = static_cast<std::size_t>(p - at);
  if (size <= 16 && end - at >= 16) {
    RememberedSgr& slot =
        remembered_[(size + static_cast<unsigned char>(p[-2])) % kRemembered];
    std::memset(slot.bytes, 0, sizeof slot.bytes);
    std::memcpy(slot.bytes, at, size);
    slot.size = size;
    slot.effect = effect;
  }
  return p;
}

// A sequence read before, known by its bytes up to its first m: the
// bytes that were read in full then, digits and semicolons only.
const char* HtmlPageSink::take_remembered_sgr(const char* at, const char* end) {
  // Sixteen bytes of 0xFF, then sixteen of 0: the mask of a sequence's
  // bytes starts 16 - size bytes in.
  static constexpr unsigned char kMasks[32] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (end - at < 16) return nullptr;
  std::uint32_t ends = byte_masks::equal_16(at, 'm');
  if (ends == 0) return nullptr;
  std::size_t size = byte_masks::lowest(ends) + 1;
  const RememberedSgr& slot =
      remembered_[(size + static_cast<unsigned char>(at[size - 2])) %
                  kRemembered];
  if (slot.size != size) return nullptr;
  std::uint64_t bytes[2];
  std::uint64_t mask[2];
  std::uint64_t known[2];
  std::memcpy(bytes, at, 16);
  std::memcpy(mask, kMasks + 16 - size, 16);
  std::memcpy(known, slot.bytes, 16);
  if (((bytes[0] & mask[0]) ^ known[0]) != 0 ||
      ((bytes[1] & mask[1]) ^ known[1]) != 0) {
    return nullptr;
  }
  apply(slot.effect);
  return at + size;
}

void HtmlPageSink::apply(const SgrEffect& effect) {
  if (effect.reset) {
    color_ = 7;
    bright_ = false;
    blink_ = false;
  }
  bright_ = bright_ || effect.bright;
  blink_ = blink_ || effect.blink;
  if (effect.color >= 0) color_ = effect.color;
  set_look();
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
  set_look();
}

void HtmlPageSink::set_look() {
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
      tab();
      return;
    default:
      put_cell(byte);
      return;
  }
}

// To the next multiple of 8, over the cells there; a cell that nothing
// wrote becomes a blank, for the moves of a run leave bytes past their
// own.
void HtmlPageSink::tab() {
  if (column_ == kColumns) end_row();
  std::size_t next = std::min(kColumns, (column_ / kTabStop + 1) * kTabStop);
  std::size_t unwritten = std::max(column_, length_);
  if (next > unwritten) {
    std::memset(bytes_ + unwritten, ' ', next - unwritten);
    std::memset(looks_ + unwritten, kPlainLook, next - unwritten);
  }
  column_ = next;
}

void HtmlPageSink::put_cell(unsigned char byte) {
  if (column_ == kColumns) end_row();
  bytes_[column_] = byte;
  looks_[column_] = look_;
  ++column_;
  length_ = std::max(length_, column_);
}

// Writes the row and its line end, and starts the next row at its first
// column.
void HtmlPageSink::end_row() {
  if (used_ > kBuffer && !send()) return;
  write_row();
  buffer_[used_++] = '\n';
  column_ = 0;
  length_ = 0;
}

// A row that draws only lines (a rule, a box's top or bottom) is hidden
// from screen readers, which would read its glyphs out one by one: it is
// written again, inside a span of its own.
void HtmlPageSink::write_row() {
  char* const start = buffer_.get() + used_;
  const int shown_at_start = shown_look_;
  bool lines = false;
  char* out = write_cells(start, lines);
  if (lines && std::all_of(bytes_, bytes_ + length_, [](unsigned char byte) {
        return is_blank_byte(byte) || is_line_byte(byte);
      })) {
    shown_look_ = shown_at_start;
    out = show_look(start, -1);
    std::memcpy(out, kHiddenStart.data(), kHiddenStart.size());
    out = write_cells(out + kHiddenStart.size(), lines);
    out = show_look(out, -1);
    std::memcpy(out, kSpanEnd.data(), kSpanEnd.size());
    out += kSpanEnd.size();
  }
  used_ = static_cast<std::size_t>(out - buffer_.get());
}

// One bit per cell of a row, in two words.
struct CellBits {
  std::uint64_t word[2] = {};

  void set(std::size_t from, std::uint32_t bits) {
    std::uint64_t wide = bits;
    if (from < 64) {
      word[0] |= wide << from;
      if (from > 48) word[1] |= wide >> (64 - from);
    } else {
      word[1] |= wide << (from - 64);
    }
  }
  bool test(std::size_t at) const { return (word[at / 64] >> (at % 64)) & 1; }
  // The first set bit after `at`, or 128.
  std::size_t next_after(std::size_t at) const {
    std::size_t from = at + 1;
    if (from < 64) {
      std::uint64_t rest = word[0] >> from;
      if (rest != 0)
        return from + static_cast<std::size_t>(__builtin_ctzll(rest));
      from = 64;
    }
    std::uint64_t rest = word[1] >> (from - 64);
    return rest != 0 ? from + static_cast<std::size_t>(__builtin_ctzll(rest))
                     : 128;
  }
};

// The cells in runs of one look, each in its span. The row's cells are
// read sixteen at a time for two maps: where the look changes, and which
// cells are not text that HTML holds as it is (a blink, too, as a blank
// in a blinking look shows still); between those, runs of cells are
// moved as they are.
char* HtmlPageSink::write_cells(char* out, bool& lines) {
  static_assert(kColumns % 16 == 0 && kCellSlack >= 16);
  CellBits odd;
  CellBits events;
  for (std::size_t from = 0; from < length_; from += 16) {
    const char* cells = reinterpret_cast<const char*>(bytes_ + from);
    std::uint32_t odd_here = byte_masks::not_html_text_16(cells) |
                             byte_masks::odd_numbers_16(looks_ + from);
    std::uint32_t same =
        byte_masks::equal_pairs_16(looks_ + from + 1, looks_ + from);
    std::uint32_t in_row =
        length_ - from >= 16 ? 0xFFFF : (1u << (length_ - from)) - 1;
    odd.set(from, odd_here & in_row);
    events.set(from, odd_here & in_row);
    std::size_t later = length_ - from - 1;  // cells in the row after `from`
    events.set(from + 1, ~same & (later >= 16 ? 0xFFFF : (1u << later) - 1));
  }
  const std::array<HtmlGlyph, 256>& glyphs = kHtmlGlyphs();
  std::size_t at = 0;
  while (at < length_) {
    if (odd.test(at)) {
      unsigned char byte = bytes_[at];
      int look = looks_[at++];
      if (is_blank_byte(byte)) look &= ~1;
      if (look != shown_look_) out = show_look(out, look);
      const HtmlGlyph& glyph = glyphs[byte];
      std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
      out += glyph.size;
      lines = lines || glyph.line;
      continue;
    }
    std::size_t end = std::min(events.next_after(at), length_);
    if (looks_[at] != shown_look_) out = show_look(out, looks_[at]);
    for (std::size_t from = at; from < end; from += 16) {
      std::memcpy(out + (from - at), bytes_ + from, 16);
    }
    out += end - at;
    at = end;
  }
  return out;
}

// Closes the span open in the page and opens the one of `look`, or none
// for -1.
char* HtmlPageSink::show_look(char* out, int look) {
  const SpanTags& tags = kSpanTags();
  if (look < 0) {
    if (shown_look_ >= 0) {
      std::memcpy(out, kSpanEnd.data(), kSpanEnd.size());
      out += kSpanEnd.size();
    }
  } else {
    const SpanTag& tag =
        shown_look_ >= 0 ? tags.after_span[look] : tags.open[look];
    std::memcpy(out, tag.bytes, sizeof tag.bytes);
    out += tag.size;
  }
  shown_look_ = look;
  return out;
}

}  // namespace korvant
