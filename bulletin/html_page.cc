#include "bulletin/html_page.h"

#include <string_view>

#include "bulletin/cp437.h"

namespace korvant {
namespace {

constexpr char kEscape = '\x1B';
constexpr std::size_t kSendAt = 1 << 16;

// The 16 VGA colours, in ANSI order: 0-7 as they are, 8-15 bright.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>GT Network echomail conferences</title>\n"
    "<style>\n"
    "body{margin:0;background:#000}\n"
    "pre{width:80ch;margin:1em auto;padding:0;background:#000;color:#aaa;"
    "font:16px/1.25 \"Lucida Console\",\"DejaVu Sans Mono\",monospace}\n"
    ".c0{color:#000}.c1{color:#a00}.c2{color:#0a0}.c3{color:#a50}"
    ".c4{color:#00a}.c5{color:#a0a}.c6{color:#0aa}.c7{color:#aaa}\n"
    ".c8{color:#555}.c9{color:#f55}.c10{color:#5f5}.c11{color:#ff5}"
    ".c12{color:#55f}.c13{color:#f5f}.c14{color:#5ff}.c15{color:#fff}\n"
    ".b{animation:blink 1s step-end infinite}\n"
    "@keyframes blink{50%{visibility:hidden}}\n"
    "@media (prefers-reduced-motion:reduce){.b{animation:none;"
    "text-decoration:underline}}\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<pre>";

constexpr std::string_view kTail = "</pre>\n</body>\n</html>\n";

// What HTML needs written otherwise; nothing for the other characters.
std::string_view html_escape(unsigned char byte) {
  switch (byte) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return {};
  }
}

}  // namespace

HtmlPageSink::HtmlPageSink(ByteSink& target) : target_(target), out_(kHead) {}

bool HtmlPageSink::write(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    take(static_cast<unsigned char>(data[i]));
  }
  return out_.size() < kSendAt || send();
}

bool HtmlPageSink::close() {
  // A sequence that the bulletin left unfinished shows nothing.
  if (shown_class_ >= 0) out_ += "</span>";
  out_ += kTail;
  bool sent = send();
  return target_.close() && sent;
}

bool HtmlPageSink::send() {
  if (!failed_ && !target_.write(out_.data(), out_.size())) failed_ = true;
  out_.clear();
  return !failed_;
}

void HtmlPageSink::take(unsigned char byte) {
  switch (state_) {
    case State::kText:
      if (byte == kEscape) {
        state_ = State::kEscape;
      } else {
        show(byte);
      }
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kSequence;
        parameters_.clear();
        return;
      }
      state_ = State::kText;
      show(static_cast<unsigned char>(kEscape));
      take(byte);
      return;
    case State::kSequence:
      take_sequence_byte(byte);
      return;
  }
}

// Parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F, then one
// final byte 0x40-0x7E; any other byte ends the sequence unused and is
// shown.
void HtmlPageSink::take_sequence_byte(unsigned char byte) {
  if (byte >= 0x20 && byte <= 0x3F) {
    parameters_ += static_cast<char>(byte);
    return;
  }
  state_ = State::kText;
  if (byte >= 0x40 && byte <= 0x7E) {
    if (byte == 'm') apply_sgr();
    return;
  }
  take(byte);
}

// An empty parameter counts as 0, as a terminal takes it.
void HtmlPageSink::apply_sgr() {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = parameters_.find(';', start);
    std::string_view part(parameters_);
    part = part.substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    int value = 0;
    bool number = part.size() <= 3;
    for (char c : part) {
      if (c < '0' || c > '9') number = false;
      value = value * 10 + (c - '0');
    }
    if (number) {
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
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

void HtmlPageSink::show(unsigned char byte) {
  if (byte == '\r') return;
  if (byte != '\n') {
    int wanted = (color_ + (bright_ ? 8 : 0)) * 2 + (blink_ ? 1 : 0);
    if (wanted != shown_class_) {
      if (shown_class_ >= 0) out_ += "</span>";
      out_ += "<span class=\"c";
      out_ += std::to_string(wanted / 2);
      out_ += (wanted & 1) != 0 ? " b\">" : "\">";
      shown_class_ = wanted;
    }
  }
  std::string_view escaped = html_escape(byte);
  if (byte == static_cast<unsigned char>(kEscape)) {
    out_ += "\u2190";  // its glyph: an ESC that starts no sequence
  } else if (!escaped.empty()) {
    out_ += escaped;
  } else {
    append_utf8(out_, byte);
  }
}

}  // namespace korvant
