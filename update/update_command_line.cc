#include "update/update_command_line.h"

#include <algorithm>

#include <charconv>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/closing_message.h"
#include "console/console.h"
#include "console/shown_text.h"
#include "io/version.h"
#include "update/update_bulletins.h"
#include "update/update_log.h"
#include "update/update_outputs.h"
#include "update/update_policy.h"

namespace korvant {
namespace {

// The usage: its options wrap before column 80, and the paths have a line
// of their own.
std::string usage() {
  constexpr std::size_t kWidth = 79;
  const std::string indent(9, ' ');
  std::string text =
      "Usage: korvant-update [--check] [--force] [--wait SECONDS] [--log FILE]";
  std::size_t line_start = 0;
  std::string places = "ECHOLIST";
  for (std::size_t row = 0; row < outputs().size(); ++row) {
    const Output& output = outputs()[row];
    if (output.option == nullptr) {
      places += row == kAsciiRow ? std::string(" ") + output.usage
                                 : std::string(" [") + output.usage + "]";
      continue;
    }
    std::string word =
        std::string(" [") + output.option + " " + output.usage + "]";
    if (text.size() - line_start + word.size() > kWidth) {
      text += "\n" + indent;
      line_start = text.size() - indent.size();
      word.erase(0, 1);
    }
    text += word;
  }
  return text + "\n" + indent + places + "\n";
}

constexpr std::string_view kHelpIntro =
    "       korvant-update --help | --version\n"
    "\n"
    "Converts a GT Network echolist as korvant does, into new files beside\n"
    "the bulletins, and puts them all in place, or none: each with one\n"
    "rename, the ASCII bulletin first. A bulletin that is a symbolic link\n"
    "stays one: the file it names is replaced. A new file gets the old one's\n"
    "mode, and its owner and group where the run may set them. A bulletin\n"
    "whose new bytes equal its old ones is left as it is, time and all.\n"
    "Only regular files are replaced, each with one name; the bulletins'\n"
    "folders must be writable.\n"
    "\n"
    "  --check           check the list and every file and convert, then end\n"
    "                    as the run would, changing nothing, not even a lock\n"
    "  --force           put a new list in place even if it looks incomplete\n"
    "  --wait SECONDS    how long to wait for another update of the same\n"
    "                    bulletins (default ";

// The help after the default wait, which comes from its constant.
constexpr std::string_view kHelpAfterWait =
    ")\n"
    "  --log FILE        append one dated line for each run to FILE: what was\n"
    "                    replaced or unchanged, the status and the run's "
    "line\n";

// Each extra file's option and what it writes, in two columns.
std::string output_help() {
  constexpr std::size_t kColumn = 20;
  const std::string indent(kColumn, ' ');
  std::string text;
  for (const Output& output : outputs()) {
    if (output.option == nullptr) continue;
    std::string name = std::string("  ") + output.option + " " + output.usage;
    text += name;
    if (name.size() + 2 <= kColumn) {
      text.append(kColumn - name.size(), ' ');
    } else {
      text += '\n';
      text += indent;
    }
    text += "also write ";
    for (const char* c = output.help; *c != '\0'; ++c) {
      text += *c;
      if (*c == '\n') text += indent;
    }
    text += "\n";
  }
  return text;
}

constexpr std::string_view kHelpAfterOutputs =
    "  --                end the options: every later word is a path, even\n"
    "                    one that starts with -\n"
    "Each option's value may also follow an equals sign: --html=FILE. The\n"
    "files they name are replaced with the bulletins, all or none, and\n"
    "every byte shows the character that a CP437 screen shows for it.\n"
    "\n";

constexpr std::string_view kHelpRest =
    "Updates take turns by a hidden lock, .NAME.lock, beside each file they\n"
    "replace: one lock for a file, whatever a job writes it as. Two jobs\n"
    "may share any file; a shared file holds the night of the job that\n"
    "replaced it last.\n"
    "\n"
    "A run works only in folders that no one but root and its own user can\n"
    "write, and reads a list that lies behind another user's folder only\n"
    "when that user owns it. So a run as root over a folder of the board's\n"
    "user changes nothing and names the folder: run it as that user. A\n"
    "lock, a list or a record that a run would not make (a FIFO, a device,\n"
    "a link at a lock, a record that another user can write) is refused at\n"
    "once, with what to remove.\n"
    "\n"
    "Nothing is printed on success, unless standard error is a terminal:\n"
    "then the progress shows as korvant shows it. A failure prints one line\n"
    "on standard error that names the file and the reason. The progress is\n"
    "in colour, unless NO_COLOR is set and not empty or TERM is dumb.\n"
    "\n"
    "Exit status:\n"
    "  0  the new bulletins are in place, or already held these very bytes\n"
    "  1  the command line is wrong\n"
    "  2  a file could not be opened or created, or a bulletin is the\n"
    "     echolist, the lock, another bulletin or no regular file, has a\n"
    "     second name, or cannot be written, or a folder cannot take new\n"
    "     files or others can write it, or a list, lock or record is not one\n"
    "     that a run would read or make\n"
    "  3  the echolist could not be read, or a bulletin could not be written\n"
    "     or replaced, as on a full disk or past a file-size limit\n"
    "  4  the new list looks incomplete\n"
    "  5  another update held the bulletins for the whole wait\n"
    "In every case but 0 the old bulletins were kept. An interrupt during\n"
    "the renames takes effect after them, with status 0. A run cut off\n"
    "outright (SIGKILL, a power cut, a fault of its own) may leave some\n"
    "files new and some old, and a record beside the ASCII bulletin. The\n"
    "next run that names that ASCII bulletin, from any folder, by any\n"
    "spelling and with any other files, first finishes the renames or\n"
    "puts the old files back, as the record says, and tells so in one\n"
    "line. A power cut loses no more than the night being written, on a\n"
    "disk that keeps what a sync put on it.\n";

constexpr std::string_view kVersionText =
    "korvant-update (KORVANT) " KORVANT_VERSION "\n" KORVANT_LICENCE_TEXT;

std::string help_text() {
  return usage() + std::string(kHelpIntro) +
         std::to_string(kDefaultWait.count()) + std::string(kHelpAfterWait) +
         output_help() + std::string(kHelpAfterOutputs) +
         std::string(kIncompleteRule) + "\n" + std::string(kHelpRest);
}

// The value of option `name` in `word` ("--name=VALUE") or in the next
// argument ("--name VALUE"), which it then takes; nothing when `word` is
// another option, and `missing` when the value is.
std::optional<std::string_view> option_value(std::string_view name, int argc,
                                             const char* const* argv, int& i,
                                             bool& missing) {
  std::string_view word = argv[i];
  if (word.size() > name.size() && word.substr(0, name.size()) == name &&
      word[name.size()] == '=') {
    std::string_view value = word.substr(name.size() + 1);
    missing = value.empty();
    return value;
  }
  if (word != name) return std::nullopt;
  missing = i + 1 == argc;
  if (missing) return std::string_view();
  return std::string_view(argv[++i]);
}

// The words for an option given a second time: only one of its values
// could count, and a line that says two things is wrong.
std::string given_twice(std::string_view option) {
  return std::string(option) + " is given twice";
}

}  // namespace

// Options come before the paths, or among them; "--" ends them.
ParsedLine parse_update_command_line(int argc, const char* const* argv) {
  ParsedLine line;
  std::vector<std::string> paths;
  std::vector<std::string_view> given;
  bool options = true;
  auto once = [&](std::string_view option) {
    if (std::find(given.begin(), given.end(), option) != given.end()) {
      line.error = given_twice(option);
      return false;
    }
    given.push_back(option);
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    bool missing = false;
    if (options && word.size() > 2 && word.substr(0, 2) == "--") {
      bool taken = false;
      for (std::size_t row = 0; row < outputs().size(); ++row) {
        const Output& option = outputs()[row];
        if (option.option == nullptr) continue;
        auto value = option_value(option.option, argc, argv, i, missing);
        if (!value) continue;
        if (missing) {
          line.error = std::string(option.option) + " needs a file";
          return line;
        }
        if (!once(option.option)) return line;
        line.request.files[row] = std::string(*value);
        taken = true;
        break;
      }
      if (taken) continue;
      if (auto value = option_value("--log", argc, argv, i, missing)) {
        if (missing) {
          line.error = "--log needs a file";
          return line;
        }
        if (!once("--log")) return line;
        line.request.log = std::string(*value);
        continue;
      }
      if (auto value = option_value("--wait", argc, argv, i, missing)) {
        if (missing || !parse_wait(*value, line.request.wait)) {
          line.error = "--wait needs a whole number of seconds";
          return line;
        }
        if (!once("--wait")) return line;
        continue;
      }
    }
    if (options && word == "--") {
      options = false;
    } else if (options && argc == 2 && word == "--help") {
      line.information = help_text();
    } else if (options && argc == 2 && word == "--version") {
      line.information = std::string(kVersionText);
    } else if (options && word == "--force") {
      if (!once(word)) return line;
      line.request.force = true;
    } else if (options && word == "--check") {
      if (!once(word)) return line;
      line.request.check = true;
    } else if (options && (word == "--help" || word == "--version")) {
      line.error = std::string(word) + " stands alone on the line";
      return line;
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
    line.request.files[kAsciiRow] = paths[1];
    if (paths.size() == 3) line.request.files[kAnsiRow] = paths[2];
  }
  return line;
}

namespace {

bool write_all(ByteSink& sink, std::string_view text) {
  return sink.write(text.data(), text.size()) && sink.close();
}

// The one line that a failure or a repair gets, on a line of its own.
void say(ByteSink& standard_error, Console* console,
         const std::string& message) {
  // Names come from the command line and from files that others may
  // write: their controls are shown, never sent.
  std::string line = "korvant-update: " + shown_text(message);
  if (console != nullptr) {
    console->set_color(Color::kRed);
    console->print("\n\r" + line + "\n\r");
    console->finish();
    return;
  }
  (void)write_all(standard_error, line + "\n");
}

}  // namespace

// A wait too long to count is the longest there is: "forever" waits.
bool parse_wait(std::string_view text, std::chrono::seconds& wait) {
  std::chrono::seconds::rep seconds = 0;
  auto [end, problem] =
      std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (end != text.data() + text.size() || text.empty() || text[0] == '-') {
    return false;
  }
  if (problem == std::errc::result_out_of_range) {
    wait = std::chrono::seconds::max();
    return true;
  }
  if (problem != std::errc()) return false;
  wait = std::chrono::seconds(seconds);
  return true;
}

int run_update_command_line(ByteSink& standard_output, ByteSink& standard_error,
                            bool terminal, bool color, int argc,
                            const char* const* argv) {
  ParsedLine line = parse_update_command_line(argc, argv);
  if (line.information) {
    if (write_all(standard_output, *line.information)) return kSuccess;
    (void)write_all(standard_error,
                    "korvant-update: standard output: cannot write\n");
    return kCannotReadOrWrite;
  }
  if (!line.error.empty()) {
    (void)write_all(
        standard_error,
        "korvant-update: " + shown_text(line.error) + "\n" + usage());
    return kInsufficientParameters;
  }
  DiscardingSink unwatched;
  Console console(terminal ? standard_error : unwatched, color);
  UpdateReport report = update_bulletins(console, line.request);
  // A log that cannot be written is told, and changes no status.
  std::optional<std::string> unlogged;
  if (line.request.log) {
    unlogged = append_to_log(system_disk(), *line.request.log,
                             log_line(std::time(nullptr), report));
  }
  Console* shown = terminal ? &console : nullptr;
  if (!report.repaired.empty()) say(standard_error, shown, report.repaired);
  const UpdateResult& result = report.result;
  if (result.status != kSuccess) say(standard_error, shown, result.message);
  if (unlogged) say(standard_error, shown, *unlogged);
  if (result.status != kSuccess) return result.status;
  print_closing_message(console);
  console.finish();
  return kSuccess;
}

}  // namespace korvant
