#include "bulletin/html_page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "bulletin/byte_masks.h"
#include "bulletin/cp437.h"

namespace korvant {

// One byte as the page writes it: its UTF-8 character, or the entity that
// HTML needs, at most 8 bytes; and whether it draws a line.
struct HtmlGlyph {
  char bytes[8];
  std::uint8_t size;
  bool line;
};

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr std::size_t kTabStop = 8;
constexpr unsigned char kPlainLook = 7 * 2;

// Every rule is under the page's own class, the classes and keyframes
// under its own names, so that the page's <section> keeps its look inside
// a host's page and leaves the host's own: the <pre> and its spans set
// what a host's rules for every element, <pre> or <span> would change. A
// phone keeps the 16 px text and scrolls the <pre> sideways; the last
// row's glyphs reach a pixel below its box, which must not make the <pre>
// scroll up and down too.
//
// The 16 VGA colours are in ANSI order: 0-7 as they are, 8-15 bright. As
// text on black, the page lightens the seven of them that a reader could
// not tell from the black (below 4.5:1); the rows hidden from screen
// readers, which only draw lines, keep the terminal's own. On paper every
// colour is dark enough for white paper, and the codes hold still.
#define KORVANT_PAGE_STYLE                                                  \
  ".korvant{display:block;margin:0;padding:1em 0;background:#000}\n"        \
  ".korvant pre,.korvant .kvs{box-sizing:content-box;width:80ch;"           \
  "max-width:100%;margin:0 auto;padding:0;border:0;background:#000;"        \
  "color:#aaa;font:16px/1 \"DejaVu Sans Mono\",\"Lucida Console\","         \
  "monospace;letter-spacing:0;word-spacing:0;text-align:left;"              \
  "text-indent:0;text-transform:none}\n"                                    \
  ".korvant pre{height:auto;min-height:0;max-height:none;"                  \
  "overflow-x:auto;overflow-y:hidden;white-space:pre;tab-size:8}\n"         \
  ".korvant pre span{display:inline;margin:0;padding:0;border:0;"           \
  "font:inherit;letter-spacing:0;word-spacing:0;vertical-align:baseline}\n" \
  ".korvant .kvs{display:block;margin-bottom:1em;line-height:1.25}\n"       \
  ".korvant .kvh{position:absolute;width:1px;height:1px;margin:-1px;"       \
  "padding:0;border:0;overflow:hidden;clip:rect(0 0 0 0);"                  \
  "white-space:nowrap}\n"                                                   \
  ".korvant .kv0{color:#787878}.korvant .kv1{color:#c55252}"                \
  ".korvant .kv2{color:#0a0}.korvant .kv3{color:#b16314}"                   \
  ".korvant .kv4{color:#6b6bce}.korvant .kv5{color:#be3dbe}"                \
  ".korvant .kv6{color:#0aa}.korvant .kv7{color:#aaa}\n"                    \
  ".korvant .kv8{color:#777}.korvant .kv9{color:#f55}"                      \
  ".korvant .kv10{color:#5f5}.korvant .kv11{color:#ff5}"                    \
  ".korvant .kv12{color:#6161ff}.korvant .kv13{color:#f5f}"                 \
  ".korvant .kv14{color:#5ff}.korvant .kv15{color:#fff}\n"                  \
  "@media not print{.korvant [aria-hidden] .kv0{color:#000}"                \
  ".korvant [aria-hidden] .kv1{color:#a00}"                                 \
  ".korvant [aria-hidden] .kv3{color:#a50}"                                 \
  ".korvant [aria-hidden] .kv4{color:#00a}"                                 \
  ".korvant [aria-hidden] .kv5{color:#a0a}"                                 \
  ".korvant [aria-hidden] .kv8{color:#555}"                                 \
  ".korvant [aria-hidden] .kv12{color:#55f}}\n"                             \
  ".korvant .kvb{animation:korvant-blink 1s step-end infinite}\n"           \
  "@keyframes korvant-blink{50%{opacity:0}}\n"                              \
  ".korvant:has(.kvs input:checked) .kvb{animation:none;"                   \
  "text-decoration:underline}\n"                                            \
  "@media (prefers-reduced-motion:reduce){.korvant .kvb{animation:none;"    \
  "text-decoration:underline}}\n"                                           \
  "@media print{.korvant,.korvant pre{background:none}"                     \
  ".korvant{padding:0}.korvant .kvs{display:none}"                          \
  ".korvant pre{width:auto;max-width:none;overflow:visible;"                \
  "font-size:9pt}\n"                                                        \
  ".korvant .kv0,.korvant .kv15{color:#000}.korvant .kv1{color:#a00}"       \
  ".korvant .kv2{color:#080}.korvant .kv3{color:#a50}"                      \
  ".korvant .kv4{color:#00a}.korvant .kv5{color:#a0a}"                      \
  ".korvant .kv6{color:#008181}.korvant .kv7{color:#333}"                   \
  ".korvant .kv8{color:#555}.korvant .kv9{color:#c44}"                      \
  ".korvant .kv10{color:#2c852c}.korvant .kv11{color:#787828}"              \
  ".korvant .kv12{color:#55f}.korvant .kv13{color:#ba3eba}"                 \
  ".korvant .kv14{color:#2a8080}\n"                                         \
  ".korvant .kvb{animation:none;text-decoration:underline}}\n"

// The label names the bulletin for a screen reader, as the title and the
// heading do; the box that the bulletin draws around its title is hidden
// from it. The box that stops the blink needs no script.
// A parser drops one LF right after <pre>: this one, not the bulletin's.
#define KORVANT_PAGE_START(heading)                                      \
  "<section class=\"korvant\" lang=\"en\" "                              \
  "aria-label=\"GT Network echomail conferences\">\n"                    \
  "<" heading " class=\"kvh\">GT Network echomail conferences</" heading \
  ">\n"                                                                  \
  "<label class=\"kvs\"><input type=\"checkbox\"> Stop the blinking"     \
  "</label>\n"                                                           \
  "<pre>\n"

constexpr std::string_view kPageHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>GT Network echomail conferences</title>\n"
    "<style>\n"
    "html{background:#000}\n"
    "@media print{html{background:none}}\n" KORVANT_PAGE_STYLE
    "</style>\n"
    "</head>\n"
    "<body>\n" KORVANT_PAGE_START("h1");

// Synchronet's web pages take the first comment of a page for its title
// in their menu, and show the file's name without it.
constexpr std::string_view kFragmentHead =
    "<!--GT Network echomail conferences-->\n"
    "<style>\n" KORVANT_PAGE_STYLE "</style>\n" KORVANT_PAGE_START("h2");

constexpr std::string_view kFragmentTail = "</pre>\n</section>\n";
constexpr std::string_view kPageTail = "</pre>\n</section>\n</body>\n</html>\n";

#undef KORVANT_PAGE_STYLE
#undef KORVANT_PAGE_START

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

// A byte that only decorates: a line, or a blank beside one.
constexpr bool is_decoration_byte(std::size_t byte) {
  return is_blank_byte(byte) || is_line_byte(byte);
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

const std::array<HtmlGlyph, 256>& html_glyph_table() {
  static const std::array<HtmlGlyph, 256> glyphs = html_glyphs();
  return glyphs;
}

// The tag that opens a look's span, after the close of the span before
// or not: at most 32 bytes, moved whole.
struct SpanTag {
  char bytes[32];
  std::size_t size;
};

constexpr SpanTag span_tag(int look, bool after_span) {
  SpanTag tag{};
  std::size_t size = 0;
  auto add = [&tag, &size](std::string_view text) {
    for (char c : text) tag.bytes[size++] = c;
  };
  if (after_span) add("</span>");
  add("<span class=\"kv");
  if (look / 2 >= 10) add("1");
  tag.bytes[size++] = static_cast<char>('0' + look / 2 % 10);
  add((look & 1) != 0 ? " kvb\">" : "\">");
  tag.size = size;
  return tag;
}

// By look * 2, plus 1 after a span.
constexpr std::array<SpanTag, 64> span_tags() {
  std::array<SpanTag, 64> tags{};
  for (int look = 0; look < 32; ++look) {
    tags[static_cast<std::size_t>(look) * 2] = span_tag(look, false);
    tags[static_cast<std::size_t>(look) * 2 + 1] = span_tag(look, true);
  }
  return tags;
}

constexpr std::array<SpanTag, 64> kSpanTags = span_tags();

// The slot of a remembered sequence, by its size and the byte before its
// m: the bulletin's sequences each have a slot of their own.
constexpr std::size_t remembered_slot(std::size_t size, unsigned char last) {
  return (size * 8 + last) % 32;
}

constexpr std::string_view kHiddenStart = "<span aria-hidden=\"true\">";
constexpr std::string_view kSpanEnd = "</span>";

}  // namespace

HtmlPageSink::HtmlPageSink(ByteSink& target, HtmlForm form)
    : target_(target), form_(form), glyphs_(html_glyph_table().data()) {
  static_assert(kPageHead.size() <= kBuffer, "the head must fit the buffer");
  // A row with a span for each cell, and the hidden span's tags.
  static_assert(kColumns * (8 + 32) + 128 <= kRowRoom,
                "a row must fit the row's room");
  std::memset(bytes_, ' ', sizeof bytes_);
  std::memset(looks_, kPlainLook, sizeof looks_);
  put(form_ == HtmlForm::kPage ? kPageHead : kFragmentHead);
}

// Most rows go straight to the page, whole. Of the others, a run of
// characters goes into the row's cells sixteen at a time, and a whole
// colour sequence is read at once; anything else, and a sequence cut by
// the end of the data, goes byte by byte.
bool HtmlPageSink::write(const char* data, std::size_t size) {
  const char* at = data;
  const char* const end = data + size;
  while (at < end) {
    if (state_ == State::kText && length_ == 0 && !row_by_cells_) {
      if (const char* next = write_whole_row(at, end)) {
        at = next;
        continue;
      }
      row_by_cells_ = true;
    }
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

inline void HtmlPageSink::apply(const SgrEffect& effect) {
  look_ = static_cast<unsigned char>((look_ & effect.keep) | effect.set);
}

// A sequence read before, known by its bytes up to its first m: the
// bytes that were read in full then, digits and semicolons only. The one
// that followed the last sequence before is tried first, then the slot of
// the size and the byte before the m. Sixteen bytes must be readable at
// `at`.
inline const char* HtmlPageSink::take_remembered_sgr(const char* at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(at);
  const RememberedSgr& guess = remembered_[guess_];
  if ((byte_masks::equal_pairs_16(bytes, guess.bytes) & guess.wanted) ==
      guess.wanted) {
    apply(guess.effect);
    last_slot_ = guess_;
    guess_ = guess.next;
    return at + guess.size;
  }
  std::uint32_t ends = byte_masks::equal_16(at, 'm');
  if (ends == 0) return nullptr;
  std::size_t size = byte_masks::lowest(ends) + 1;
  std::size_t index =
      remembered_slot(size, static_cast<unsigned char>(at[size - 2]));
  const RememberedSgr& slot = remembered_[index];
  // Every byte up to the m the same: the same sequence.
  if ((byte_masks::equal_pairs_16(bytes, slot.bytes) & slot.wanted) !=
      slot.wanted) {
    return nullptr;
  }
  apply(slot.effect);
  follows(index);
  return at + size;
}

// Notes that the sequence of slot `index` came after the last one.
inline void HtmlPageSink::follows(std::size_t index) {
  remembered_[last_slot_].next = index;
  last_slot_ = index;
  guess_ = remembered_[index].next;
}

namespace {

// Whether the row from `at` to `line_end`, with 16 bytes readable past
// it, holds a character that HTML holds as it is, a space apart, outside
// its colour sequences: the runs that write_row_directly() copies. Only a
// row of lines is looked at again so.
bool copies_text(const char* at, const char* line_end) {
  for (const char* p = at; p < line_end;) {
    if (*p == kEscape) {
      p = static_cast<const char*>(
              std::memchr(p, 'm', static_cast<std::size_t>(line_end - p))) +
          1;
      continue;
    }
    std::size_t size =
        std::min<std::size_t>(16, static_cast<std::size_t>(line_end - p));
    std::uint32_t escapes = byte_masks::equal_16(p, kEscape);
    if (escapes != 0) size = std::min(size, byte_masks::lowest(escapes));
    std::uint32_t wanted = (1u << size) - 1;
    std::uint32_t copied =
        ~(byte_masks::not_html_text_16(p) | byte_masks::equal_16(p, ' '));
    if ((copied & wanted) != 0) return true;
    p += size;
  }
  return false;
}

}  // namespace

// A row that lies whole in the data, with 16 bytes after its LF, and
// that no cell would show otherwise than as it comes: at most 80 of them,
// no control but colour sequences and its CR LF. It goes to the page as
// it is read, as the cells would write it, a row of lines inside its
// hidden span. Where reading goes on, or nullptr, with nothing changed,
// for a row that the cells must take.
const char* HtmlPageSink::write_whole_row(const char* at, const char* end) {
  if (used_ > kBuffer && !send()) return nullptr;
  const unsigned char look = look_;
  const int shown = shown_look_;
  auto restore = [&] {
    look_ = look;
    shown_look_ = shown;
  };
  char* const start = buffer_.get() + used_;
  bool lines = false;
  bool text = false;
  const char* line_end = nullptr;
  char* out = write_row_directly(at, end, start, lines, text, line_end);
  if (out == nullptr) {
    restore();
    return nullptr;
  }
  if (lines) {
    // Lines beside text (a box's sides, a rule around a heading) are
    // hidden from screen readers by the cells.
    if (text || copies_text(at, line_end)) {
      restore();
      return nullptr;
    }
    out = hide_row(start, out, shown);
  }
  *out++ = '\n';
  used_ = static_cast<std::size_t>(out - buffer_.get());
  return line_end + 1;
}

// Puts the row written from `start` to `out` inside a span hidden from
// screen readers, with the bytes the cells would write: the span open
// before it (`shown`, or -1) closed first, and the row's first span opened
// inside. The row starts with the tag of its first look, a close and an
// open, or an open alone; or, in the look already shown, with a glyph
// (never '<', which HTML holds as "&lt;"). Where the row ends.
char* HtmlPageSink::hide_row(char* start, char* out, int shown) {
  char insert[64];
  std::size_t size = 0;
  std::size_t at = 0;  // where the insert goes
  auto add = [&insert, &size](const char* bytes, std::size_t count) {
    std::memcpy(insert + size, bytes, count);
    size += count;
  };
  if (*start == '<') {
    if (shown >= 0) at = kSpanEnd.size();
    add(kHiddenStart.data(), kHiddenStart.size());
  } else {
    add(kSpanEnd.data(), kSpanEnd.size());
    add(kHiddenStart.data(), kHiddenStart.size());
    const SpanTag& tag = kSpanTags[static_cast<std::size_t>(shown) * 2];
    add(tag.bytes, tag.size);
  }
  std::memmove(start + at + size, start + at,
               static_cast<std::size_t>(out - start) - at);
  std::memcpy(start + at, insert, size);
  out = show_look(out + size, -1);
  std::memcpy(out, kSpanEnd.data(), kSpanEnd.size());
  return out + kSpanEnd.size();
}

// The row from `at` to its LF, written to `out` as the cells would write
// it: runs of text that HTML holds as it is copied sixteen bytes at a
// time, in the span of their look, other characters by their glyphs. The
// row is read in windows of sixteen bytes from its start, each with a map
// of its bytes that are not such text, and with 16 bytes of the data past
// it. Sets `line_end` to the LF, `lines` for a line glyph and `text` for
// a glyph that is neither a line nor a blank (what its runs copy is told
// by copies_text()); nullptr where the row needs the cells.
char* HtmlPageSink::write_row_directly(const char* at, const char* end,
                                       char* out, bool& lines, bool& text,
                                       const char*& line_end) {
  std::size_t column = 0;
  const char* p = at;
  // The window that holds `p`, and its map, made again once `p` leaves it.
  const char* window = at;
  if (end - window < 32) return nullptr;
  std::uint32_t map = byte_masks::not_html_text_16(window);
  for (;;) {
    if (p - window >= 16) {
      window = at + (static_cast<std::size_t>(p - at) & ~std::size_t{15});
      if (end - window < 32) return nullptr;
      map = byte_masks::not_html_text_16(window);
    }
    std::uint32_t odd = map >> (p - window);
    auto room = static_cast<std::size_t>(window + 16 - p);
    std::size_t run = odd != 0 ? byte_masks::lowest(odd) : room;
    if (run > 0) {
      column += run;
      if (column > kColumns) return nullptr;
      if ((look_ & 1) != 0) {
        for (std::size_t i = 0; i < run; ++i) {
          int look = p[i] == ' ' ? look_ & ~1 : look_;
          if (look != shown_look_) out = show_look(out, look);
          *out++ = p[i];
        }
      } else {
        if (look_ != shown_look_) out = show_look(out, look_);
        std::memcpy(out, p, 16);
        out += run;
      }
      p += run;
      if (run == room) continue;
    }
    auto byte = static_cast<unsigned char>(*p);
    if (byte == kEscape) {
      const char* next = take_remembered_sgr(p);
      if (next == nullptr) next = take_sgr(p, end);
      if (next == nullptr) return nullptr;
      p = next;
      continue;
    }
    if (byte == '\n' || (byte == '\r' && p[1] == '\n')) {
      line_end = byte == '\n' ? p : p + 1;
      return out;
    }
    if (byte < 0x20 || column == kColumns) return nullptr;
    int look = (look_ & 1) != 0 && is_blank_byte(byte) ? look_ & ~1 : look_;
    if (look != shown_look_) out = show_look(out, look);
    // The same glyph again, as in a rule, goes without the checks.
    const HtmlGlyph& glyph = glyphs_[byte];
    std::size_t same = 1;
    while (p + same < end && static_cast<unsigned char>(p[same]) == byte) {
      ++same;
    }
    if (column + same > kColumns) return nullptr;
    std::size_t width = glyph.size;
    for (std::size_t i = 0; i < same; ++i) {
      std::memcpy(out + i * width, glyph.bytes, sizeof glyph.bytes);
    }
    out += same * width;
    lines = lines || glyph.line;
    text = text || (!glyph.line && !is_blank_byte(byte));
    column += same;
    p += same;
  }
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
  if (end - at >= 16) {
    if (const char* next = take_remembered_sgr(at)) return next;
  }
  if (end - at < 3 || at[1] != '[') return nullptr;
  SgrEffect effect;
  const char* p = at + 2;
  for (std::size_t count = 1;; ++count) {
    int value = 0;
    const char* digits = p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
      // A fourth digit names nothing the page shows: the other reader's.
      if (p - digits == 3) return nullptr;
      value = value * 10 + (*p - '0');
    }
    if (p == end || count > kParameters) return nullptr;
    add_parameter(effect, value);
    char last = *p++;
    if (last == 'm') break;
    if (last != ';') return nullptr;
  }
  apply(effect);
  auto size = static_cast<std::size_t>(p - at);
  if (size <= 16 && end - at >= 16) {
    std::size_t index =
        remembered_slot(size, static_cast<unsigned char>(p[-2]));
    RememberedSgr& slot = remembered_[index];
    std::memset(slot.bytes, 0, sizeof slot.bytes);
    std::memcpy(slot.bytes, at, size);
    slot.size = size;
    slot.wanted = (1u << size) - 1;
    slot.effect = effect;
    follows(index);
  }
  return p;
}

// 0 resets to light grey, 1 makes the colour bright, 5 blinks, 30-37
// choose the colour; nothing else names what the page shows.
void HtmlPageSink::add_parameter(SgrEffect& effect, int value) {
  constexpr unsigned char kColour = 0x0E;
  constexpr unsigned char kBright = 0x10;
  constexpr unsigned char kBlink = 0x01;
  if (value == 0) {
    effect = SgrEffect{0, kPlainLook};
  } else if (value == 1) {
    effect.set |= kBright;
  } else if (value == 5) {
    effect.set |= kBlink;
  } else if (value >= 30 && value <= 37) {
    effect.keep &= static_cast<unsigned char>(~kColour);
    effect.set =
        static_cast<unsigned char>((effect.set & ~kColour) | (value - 30) * 2);
  }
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
  SgrEffect effect;
  for (std::size_t i = 0; i < count_; ++i)
    add_parameter(effect, parameters_[i]);
  apply(effect);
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
  row_by_cells_ = false;
  column_ = 0;
  length_ = 0;
}

// A row that draws only lines (a rule, a box's top or bottom) is hidden
// from screen readers, which would read its glyphs out one by one; so are
// the lines before a row's first text and after its last (the sides of
// the title's box).
void HtmlPageSink::write_row() {
  char* const start = buffer_.get() + used_;
  const int shown_at_start = shown_look_;
  bool lines = false;
  char* out = write_cells(start, lines);
  if (lines) {
    std::size_t first = 0;
    while (first < length_ && is_decoration_byte(bytes_[first])) ++first;
    if (first == length_) {
      out = hide_row(start, out, shown_at_start);
    } else {
      std::size_t last = length_;
      while (is_decoration_byte(bytes_[last - 1])) --last;
      shown_look_ = shown_at_start;
      out = write_cell_range(start, 0, first);
      out = write_cell_range(out, first, last);
      out = write_cell_range(out, last, length_);
    }
  }
  used_ = static_cast<std::size_t>(out - buffer_.get());
}

// The cells from `from` to `to` one by one, inside a span hidden from
// screen readers when they draw a line but hold no text.
char* HtmlPageSink::write_cell_range(char* out, std::size_t from,
                                     std::size_t to) {
  bool hidden = std::any_of(bytes_ + from, bytes_ + to, is_line_byte) &&
                std::all_of(bytes_ + from, bytes_ + to, is_decoration_byte);
  if (hidden) {
    out = show_look(out, -1);
    std::memcpy(out, kHiddenStart.data(), kHiddenStart.size());
    out += kHiddenStart.size();
  }
  for (std::size_t at = from; at < to; ++at) {
    int look = looks_[at];
    if (is_blank_byte(bytes_[at])) look &= ~1;
    if (look != shown_look_) out = show_look(out, look);
    const HtmlGlyph& glyph = glyphs_[bytes_[at]];
    std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
    out += glyph.size;
  }
  if (hidden) {
    out = show_look(out, -1);
    std::memcpy(out, kSpanEnd.data(), kSpanEnd.size());
    out += kSpanEnd.size();
  }
  return out;
}

namespace {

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

}  // namespace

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
  std::size_t at = 0;
  while (at < length_) {
    if (odd.test(at)) {
      unsigned char byte = bytes_[at];
      int look = looks_[at++];
      if (is_blank_byte(byte)) look &= ~1;
      if (look != shown_look_) out = show_look(out, look);
      const HtmlGlyph& glyph = glyphs_[byte];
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
  if (look < 0) {
    if (shown_look_ >= 0) {
      std::memcpy(out, kSpanEnd.data(), kSpanEnd.size());
      out += kSpanEnd.size();
    }
  } else {
    const SpanTag& tag = kSpanTags[static_cast<std::size_t>(look) * 2 +
                                   (shown_look_ >= 0 ? 1 : 0)];
    std::memcpy(out, tag.bytes, sizeof tag.bytes);
    out += tag.size;
  }
  shown_look_ = look;
  return out;
}

}  // namespace korvant
