#include "app/command_line.h"

#include <optional>
#include <string>

namespace korvant {
namespace {

constexpr int kLightRed = 12;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

void print_usage(Console& console) {
  console.set_color(kLightRed);
  console.print("\n\n\rInsuffecient Parameters");
  console.set_color(kWhite);
  console.print("\n\r\aKORVANT <ECHOLIST> <ASCII BULLETIN> <ANSI BULLETIN>");
  console.print("\n\rie. ");
  console.set_color(kYellow);
  console.print(
      "KORVANT C:\\GT\\ECHOLIST.BBS D:\\GENERAL\\24  "
      "D:\\GENERAL\\24.CBS\n\n\r");
}

void print_closing_message(Console& console) {
  console.set_color(kWhite);
  console.print("\n\n\rThank You For Using ");
  console.print("KORVANT 1.1");
  console.print("\n\n\r");
}

std::optional<std::string> argument(int argc, const char* const* argv,
                                    int position) {
  if (position >= argc) return std::nullopt;
  return std::string(argv[position]);
}

}  // namespace

ExitStatus run_command_line(Console& console, int argc,
                            const char* const* argv) {
  if (argc < 2) {
    print_usage(console);
    return kInsufficientParameters;
  }
  ExitStatus status = create_bulletins(
      console, argv[1], argument(argc, argv, 2), argument(argc, argv, 3));
  if (status == kSuccess) print_closing_message(console);
  return status;
}

}  // namespace korvant
