#include "update/update_command_line.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "bulletin/bulletin_update.h"
#include "console/console.h"

namespace korvant {
namespace {

constexpr std::string_view kUsage =
    "Usage: korvant-update [--force] [--wait SECONDS] ECHOLIST "
    "ASCII-BULLETIN [ANSI-BULLETIN]\n";

constexpr std::string_view kHelpText =
    "Usage: korvant-update [--force] [--wait SECONDS] ECHOLIST "
    "ASCII-BULLETIN [ANSI-BULLETIN]\n"
    "       korvant-update --help | --version\n"
    "\n"
    "Converts a GT Network echolist as korvant does, into new files beside\n"
    "the bulletins, and puts them in place only when the whole pair is\n"
    "written: the ASCII bulletin first, then the ANSI one, each with one\n"
    "rename. After any failure, refusal or interruption the old bulletins\n"
    "are as they were, and no new file is left behind.\n"
    "\n"
    "  --force         put a new list in place even if it looks incomplete\n"
    "  --wait SECONDS  how long to wait for another update of the same\n"
    "                  bulletins (default 600)\n"
    "\n"
    "A new list looks incomplete when its body has no entry line, or fewer\n"
    "than half the entry lines of the ASCII bulletin it would replace.\n"
    "Updates of one ASCII bulletin take turns by the lock file\n"
    "ASCII-BULLETIN.lock beside it.\n"
    "\n"
    "Nothing is printed on success, unless standard error is a terminal:\n"
    "then the progress shows as korvant shows it. A failure prints one line\n"
    "on standard error that names the file and the reason.\n"
    "\n"
    "Exit status:\n"
    "  0  the new bulletins are in place\n"
    "  1  the command line is wrong\n"
    "  2  a file could not be opened or created, or a bulletin is the\n"
    "     echolist or the other bulletin\n"
    "  3  the echolist could not be read or a bulletin could not be written\n"
    "  4  the new list looks incomplete\n"
    "  5  another update held the bulletins for the whole wait\n"
    "In every case but 0 the old bulletins were kept.\n";

constexpr std::string_view kVersionText =
    "korvant-update (KORVANT) " KORVANT_VERSION
    "\n"
    "Copyright (c) 2026 The KORVANT authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr std::string_view kProgramVersion = KORVANT_PRODUCT;

// A sink for the console of a run that nobody watches.
class DiscardingSink : public ByteSink {
 public:
  bool write(const char*, std::size_t) override { return true; }
  bool close() override { return true; }
};

// The command line taken apart, or the reason it cannot be.
struct ParsedLine {
  UpdateRequest request;
  std::optional<std::string_view> information;  // --help or --version text
  std::string error;                            // empty when it is sound
};

bool parse_seconds(std::string_view text, std::chrono::seconds& wait) {
  long long seconds = 0;
  auto [end, problem] =
      std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (problem != std::errc() || end != text.data() + text.size() ||
      seconds < 0) {
    return false;
  }
  wait = std::chrono::seconds(seconds);
  return true;
}

// Options come before the paths; "--" ends them.
ParsedLine parse(int argc, const char* const* argv) {
  ParsedLine line;
  std::vector<std::string> paths;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (options && word == "--") {
      options = false;
    } else if (options && argc == 2 && word == "--help") {
      line.information = kHelpText;
    } else if (options && argc == 2 && word == "--version") {
      line.information = kVersionText;
    } else if (options && word == "--force") {
      line.request.force = true;
    } else if (options && word == "--wait") {
      if (i + 1 == argc || !parse_seconds(argv[i + 1], line.request.wait)) {
        line.error = "--wait needs a whole number of seconds";
        return line;
      }
      ++i;
    } else if (options && word.size() > 1 && word[0] == '-') {
      line.error = "unknown option " + std::string(word);
      return line;
    } else {
      paths.emplace_back(word);
    }
  }
  if (line.information) return line;
  if (paths.size() < 2) {
    line.error = "an echolist and an ASCII bulletin must be named";
  } else if (paths.size() > 3) {
    line.error = "too many paths: " + paths[3];
  } else {
    line.request.echolist = paths[0];
    line.request.ascii = paths[1];
    if (paths.size() == 3) line.request.ansi = paths[2];
  }
  return line;
}

bool write_all(ByteSink& sink, std::string_view text) {
  return sink.write(text.data(), text.size()) && sink.close();
}

// The one line that a failure gets, on a line of its own.
void report(ByteSink& standard_error, Console* console,
            const std::string& message) {
  std::string line = "korvant-update: " + message;
  if (console != nullptr) {
    console->set_color(Color::kRed);
    console->print("\n\r" + line + "\n\r");
    console->finish();
    return;
  }
  (void)write_all(standard_error, line + "\n");
}

}  // namespace

ExitStatus run_update_command_line(ByteSink& standard_output,
                                   ByteSink& standard_error, bool terminal,
                                   bool color, int argc,
                                   const char* const* argv) {
  ParsedLine line = parse(argc, argv);
  if (line.information) {
    if (write_all(standard_output, *line.information)) return kSuccess;
    (void)write_all(standard_error,
                    "korvant-update: standard output: cannot write\n");
    return kCannotReadOrWrite;
  }
  if (!line.error.empty()) {
    (void)write_all(standard_error, "korvant-update: " + line.error + "\n" +
                                        std::string(kUsage));
    return kInsufficientParameters;
  }
  DiscardingSink unwatched;
  Console console(terminal ? standard_error : unwatched, color);
  UpdateResult result = update_bulletins(console, line.request);
  if (result.status != kSuccess) {
    report(standard_error, terminal ? &console : nullptr, result.message);
    return result.status;
  }
  console.set_color(Color::kWhite);
  console.print("\n\n\rThank You For Using ");
  console.print(kProgramVersion);
  console.print("\n\n\r");
  console.finish();
  return kSuccess;
}

}  // namespace korvant
