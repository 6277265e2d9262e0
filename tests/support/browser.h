// A real browser, Debian's chromium, headless, driven through its
// DevTools protocol on a pair of pipes: load a page, evaluate an
// expression in it, and see what it fetched and whether it opened a
// dialog.
#ifndef KORVANT_TESTS_SUPPORT_BROWSER_H_
#define KORVANT_TESTS_SUPPORT_BROWSER_H_

#include <optional>
#include <string>
#include <vector>

namespace korvant::test {

// Where Debian puts the browser.
inline const char* const kChromium = "/usr/bin/chromium";

// One headless browser, for one page at a time.
class Browser {
 public:
  Browser();
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Why the browser could not be started or driven, or empty.
  const std::string& trouble() const { return trouble_; }
  // Loads the file at `path` and waits for its load event.
  bool load(const std::string& path);
  // The value of the JavaScript `expression` in the page, which must give
  // a string.
  std::optional<std::string> evaluate(const std::string& expression);
  // The URLs that the page asked for, the page's own excepted.
  const std::vector<std::string>& fetched() const { return fetched_; }
  // True once the page opened a dialog (an alert, say).
  bool dialog_opened() const { return dialog_opened_; }
  // Sends `method` of the protocol with `params` (a JSON object) and waits
  // for its answer, the whole message.
  std::optional<std::string> call(const std::string& method,
                                  const std::string& params);

 private:
  std::optional<std::string> next_message();
  void note_event(const std::string& message);

  int pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::string pending_;
  std::string session_;
  std::string page_url_;
  int next_id_ = 1;
  std::string trouble_;
  std::vector<std::string> fetched_;
  bool dialog_opened_ = false;
  bool loaded_ = false;
};

// The JSON string value of `key` in `json`, unescaped; nothing when it is
// not there.
std::optional<std::string> json_string(const std::string& json,
                                       const std::string& key);

// `text` as a JSON string literal.
std::string json_quoted(const std::string& text);

}  // namespace korvant::test

#endif  // KORVANT_TESTS_SUPPORT_BROWSER_H_
