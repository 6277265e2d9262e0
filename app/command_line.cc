/*
 * Chooses what one run does from the argument count and, when there is exactly one argument, from
 * its text. No argument prints the usage on the console, a lone information option writes its text
 * to the standard output sink, and anything else goes to create_bulletins. Each path ends in an
 * ExitStatus that is handed back to the caller. Console messages and standard output stay
 * separate, so redirected help or version text holds nothing else.
 */
#include "app/command_line.h"

#include <optional>
#include <string>
#include <string_view>

#include "bulletin/create_bulletins.h"
#include "bulletin/failure_report.h"
#include "console/closing_message.h"
#include "io/version.h"

namespace korvant {
namespace {

constexpr std::string_view kHelpText =
    "Usage: korvant ECHOLIST [ASCII-BULLETIN [ANSI-BULLETIN]]\n"
    "       korvant --help | --version\n"
    "\n"
    "Turns a GT Network echolist into two bulletins for the callers of a\n"
    "BBS: a plain CP437 bulletin and an ANSI colour bulletin.\n"
    "\n"
    "  ECHOLIST        the echolist to read, as DOS text\n"
    "  ASCII-BULLETIN  the plain bulletin to create or truncate\n"
    "  ANSI-BULLETIN   the colour bulletin to create or truncate\n"
    "\n"
    "A bulletin left out is not written. Arguments after the third are\n"
    "ignored. Files named --help or --version can be given as ./--help\n"
    "and ./--version.\n"
    "\n"
    "Messages and the running percentage go to standard error. They are in\n"
    "colour on a terminal, unless NO_COLOR is set and not empty or TERM is\n"
    "dumb.\n"
    "\n"
    "Exit status:\n"
    "  0  the conversion is complete\n"
    "  1  no echolist was named\n"
    "  2  a file could not be opened or created, a bulletin is the\n"
    "     echolist or the other bulletin, or another korvant writes it\n"
    "  3  the echolist could not be read or a bulletin could not be\n"
    "     written; the bulletins are incomplete\n";

// In the GNU way: the program and version, then the licence.
constexpr std::string_view kVersionText =
    KORVANT_PRODUCT "\n" KORVANT_LICENCE_TEXT;

// "Insuffecient" is the program's own spelling of the message, exactly as
// sysops know it: do not correct it.
void print_usage(Console& console) {
  // A colour stays in force until the next set_color, so each call must come before the text it is
  // meant for. The \a in the second message rings the terminal's bell.
  console.set_color(Color::kLightRed);
  console.print("\n\n\rInsuffecient Parameters");
  console.set_color(Color::kWhite);
  console.print("\n\r\aKORVANT <ECHOLIST> <ASCII BULLETIN> <ANSI BULLETIN>");
  console.print("\n\rie. ");
  console.set_color(Color::kYellow);
  console.print(
      "KORVANT C:\\GT\\ECHOLIST.BBS D:\\GENERAL\\24  "
      "D:\\GENERAL\\24.CBS\n\n\r");
}

// A reader that quits early, or a full disk, must not pass for a
// successful --help in a script.
ExitStatus print_information(Console& console, ByteSink& standard_output,
                             std::string_view text) {
  // Both steps must succeed, since buffered bytes may fail only when the sink is closed. After a
  // failed write, close is not tried.
  if (!standard_output.write(text.data(), text.size()) ||
      !standard_output.close()) {
    return report_failure(console, "Cannot Write", "standard output",
                          kCannotReadOrWrite);
  }
  return kSuccess;
}

// The text that an information option alone on the line prints, if any.
std::optional<std::string_view> information_for(int argc,
                                                const char* const* argv) {
  // Exactly one argument counts: "korvant --help OUT" has argc 3, so --help is then taken as the
  // echolist's name.
  if (argc != 2) return std::nullopt;
  std::string_view option = argv[1];
  if (option == "--help") return kHelpText;
  if (option == "--version") return kVersionText;
  return std::nullopt;
}

// Keeps "left out" apart from "given but empty": with argc 3, position 2 yields argv[2], even if
// it is "", and position 3 yields nullopt.
std::optional<std::string> argument(int argc, const char* const* argv,
                                    int position) {
  if (position >= argc) return std::nullopt;
  return std::string(argv[position]);
}

}  // namespace

ExitStatus run_command_line(Console& console, ByteSink& standard_output,
                            int argc, const char* const* argv, Disk& disk) {
  // This test comes first because the code below reads argv[1].
  if (argc < 2) {
    print_usage(console);
    return kInsufficientParameters;
  }
  if (std::optional<std::string_view> text = information_for(argc, argv)) {
    return print_information(console, standard_output, *text);
  }
  ExitStatus status = create_bulletins(
      console, disk, argv[1], argument(argc, argv, 2), argument(argc, argv, 3));
  if (status == kSuccess) print_closing_message(console);
  return status;
}

}  // namespace korvant
