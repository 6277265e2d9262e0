#include "update/update_outputs.h"

#include "bulletin/html_page.h"
#include "bulletin/utf8_sink.h"

namespace korvant {
namespace {

std::unique_ptr<ByteSink> utf8(ByteSink& file) {
  return std::make_unique<Utf8Sink>(file);
}

std::unique_ptr<ByteSink> page(ByteSink& file) {
  return std::make_unique<HtmlPageSink>(file, HtmlForm::kPage);
}

std::unique_ptr<ByteSink> fragment(ByteSink& file) {
  return std::make_unique<HtmlPageSink>(file, HtmlForm::kFragment);
}

}  // namespace

const std::vector<Output>& outputs() {
  static const std::vector<Output> rows = {
      {nullptr, "ASCII-BULLETIN", "the ASCII bulletin", Source::kAscii, nullptr,
       nullptr},
      {nullptr, "ANSI-BULLETIN", "the ANSI bulletin", Source::kAnsi, nullptr,
       nullptr},
      {"--utf8", "FILE", "the UTF-8 bulletin", Source::kAscii, utf8,
       "the ASCII bulletin in UTF-8"},
      {"--utf8-ansi", "FILE", "the UTF-8 ANSI bulletin", Source::kAnsi, utf8,
       "the ANSI bulletin in UTF-8, its escape\nsequences as they are"},
      {"--html", "FILE", "the web page", Source::kAnsi, page,
       "the ANSI bulletin as a web page"},
      {"--html-fragment", "FILE", "the web page fragment", Source::kAnsi,
       fragment,
       "the page as a fragment for a host's own page:\nits style and its "
       "<pre>, "
       "with no <html> or <body>"},
  };
  return rows;
}

OutputPaths no_outputs() { return OutputPaths(outputs().size()); }

}  // namespace korvant
