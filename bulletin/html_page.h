// The ANSI bulletin as a web page: one self-contained HTML5 file, with no
// script and nothing to fetch, that shows the bulletin in the 16 VGA
// colours on black, 80 columns wide, its requirement codes blinking.
#ifndef KORVANT_BULLETIN_HTML_PAGE_H_
#define KORVANT_BULLETIN_HTML_PAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/byte_sink.h"

namespace korvant {

// Takes the ANSI bulletin's bytes and writes its page to `target`. The
// page shows what a CP437 ANSI screen shows: SGR sequences (ESC [ ... m)
// set the colour (0 resets, 1 makes it bright, 5 blinks, 30-37 choose
// it); any other sequence ESC [ ... final byte is dropped; an ESC that
// starts none shows its CP437 glyph; CR is dropped and LF ends the line;
// every other byte shows its CP437 character, escaped for HTML.
class HtmlPageSink : public ByteSink {
 public:
  explicit HtmlPageSink(ByteSink& target);

  bool write(const char* data, std::size_t size) override;
  // Ends the page and closes the target.
  bool close() override;

 private:
  enum class State { kText, kEscape, kSequence };

  void take(unsigned char byte);
  void take_sequence_byte(unsigned char byte);
  void start_sequence();
  void end_parameter();
  void apply_sgr();
  void show(unsigned char byte);
  void open_span();
  void put(std::string_view text);
  bool send();

  // Bytes held before they are sent, and room kept for one byte's worth.
  static constexpr std::size_t kBuffer = 1 << 16;
  static constexpr std::size_t kRoom = 128;

  ByteSink& target_;
  std::unique_ptr<char[]> buffer_{new char[kBuffer + kRoom]};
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
  int shown_class_ = -1;  // the span open in the page, or -1
  bool span_due_ = true;  // the next character needs a new span
  bool failed_ = false;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_HTML_PAGE_H_
