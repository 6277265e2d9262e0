// The ANSI bulletin as a web page: one self-contained HTML5 file, with no
// script and nothing to fetch, that shows the bulletin in the 16 VGA
// colours on black, 80 columns wide, its requirement codes blinking.
#ifndef KORVANT_BULLETIN_HTML_PAGE_H_
#define KORVANT_BULLETIN_HTML_PAGE_H_

#include <cstdint>
#include <string>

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
  void apply_sgr();
  void show(unsigned char byte);
  bool send();

  ByteSink& target_;
  std::string out_;
  State state_ = State::kText;
  std::string parameters_;  // of the sequence being read
  int color_ = 7;           // ANSI colour number, 0-7
  bool bright_ = false;
  bool blink_ = false;
  int shown_class_ = -1;  // the span open in the page, or -1
  bool failed_ = false;
};

}  // namespace korvant

#endif  // KORVANT_BULLETIN_HTML_PAGE_H_
