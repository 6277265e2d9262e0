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

const std::vector<ExtraOutput>& extra_outputs() {
  static const std::vector<ExtraOutput> outputs = {
      {"--utf8", &UpdateRequest::utf8, "the UTF-8 bulletin", Source::kAscii,
       utf8, "the ASCII bulletin in UTF-8"},
      {"--utf8-ansi", &UpdateRequest::utf8_ansi, "the UTF-8 ANSI bulletin",
       Source::kAnsi, utf8,
       "the ANSI bulletin in UTF-8, its escape\nsequences as they are"},
      {"--html", &UpdateRequest::html, "the web page", Source::kAnsi, page,
       "the ANSI bulletin as a web page"},
      {"--html-fragment", &UpdateRequest::html_fragment,
       "the web page fragment", Source::kAnsi, fragment,
       "it as a fragment for a host's own page:\nits style and its <pre>, "
       "with no <html> or <body>"},
  };
  return outputs;
}

}  // namespace korvant
