// Writes a large, realistic echolist for the benchmark and the memory check:
// a preamble, then sections of rule lines, text lines, E lines and FA lines
// laid out like the column header, with CR LF line ends.
//
//   make_echolist BYTES PATH              an echolist of about BYTES bytes
//   make_echolist BYTES PATH --texty      likewise, with the text lines and
//                                         rules that real echolists have
//                                         around their entries
//   make_echolist BYTES PATH --one-line   one line of BYTES bytes, no LF
//   make_echolist --entries N PATH        a preamble and N entries

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kNames[] = {"GT NETWORK ANNOUNCEMENTS",
                              "ANSI ART AND GRAPHICS",
                              "PROGRAMMERS CORNER",
                              "HAM RADIO AND ELECTRONICS",
                              "GENEALOGY RESEARCH",
                              "SHAREWARE FILE ECHO",
                              "SCIENCE FICTION & FANTASY",
                              "NORTHEAST REGIONAL CHAT",
                              "OS/2 USERS",
                              "GULF COAST WEATHER WATCH",
                              "CATHOLIC INFONET",
                              "HOME AND GARDEN"};
const char* const kSponsors[] = {"Ada Kowalski",   "Brian O'Malley",
                                 "Chiara Bellini", "Dmitri Volkov",
                                 "Erin MacLeod",   "Frank Nguyen"};
const char* const kStatus[] = {"", "", "", "NEW", "SPR", "RET", "PND", "NAM"};
const char* const kCats[] = {"GTN", "ANS", "PGM", "RAD", "GEN", "SWS",
                             "SFF", "GTR", "USE", "LFE", "CIN", "HOM"};
const char kCodes[] = " *gacRfpes";

std::uint32_t next_random(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

std::string padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

std::string entry(unsigned number, bool file_area, std::uint32_t& state) {
  char id[16];
  if (file_area) {
    (void)std::snprintf(id, sizeof id, "FA/%04u", number % 10000);
  } else {
    (void)std::snprintf(id, sizeof id, "E%02u/%03u", number / 1000 % 100,
                        number % 1000);
  }
  // One draw at a time: argument order is up to the compiler.
  std::uint32_t net = next_random(state) % 1000;
  std::uint32_t node_number = next_random(state) % 1000;
  char node[16];
  (void)std::snprintf(node, sizeof node, "%03u/%03u", net, node_number);
  std::string line = padded(id, 7);
  line += kCodes[next_random(state) % (sizeof kCodes - 1)];
  line += " " + padded(kNames[next_random(state) % 12], 28);
  line += " " + padded(kSponsors[next_random(state) % 6], 17);
  line += " " + padded(node, 7);
  line += " " + padded(kStatus[next_random(state) % 8], 9);
  line += " ";
  line += kCats[next_random(state) % 12];
  return line + "\r\n";
}

const std::string kRule = std::string(79, '\xC4') + "\r\n";

std::string preamble() {
  return "                 GT NETWORK INTERNATIONAL ECHOMAIL CONFERENCES\r\n"
         "                    Sysops: see the legend for all codes\r\n\r\n";
}

bool put(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// What the command line asks for.
struct Request {
  std::uint64_t amount = 0;  // bytes, or entries with --entries
  const char* path = nullptr;
  bool by_entries = false;
  bool one_line = false;
  bool texty = false;
};

bool parse_request(int argc, char** argv, Request& request) {
  if (argc < 3) return false;
  request.by_entries = std::strcmp(argv[1], "--entries") == 0;
  if (request.by_entries && argc < 4) return false;
  request.amount = std::strtoull(argv[request.by_entries ? 2 : 1], nullptr, 10);
  request.path = argv[request.by_entries ? 3 : 2];
  request.one_line = !request.by_entries && argc > 3 &&
                     std::strcmp(argv[3], "--one-line") == 0;
  request.texty =
      !request.by_entries && argc > 3 && std::strcmp(argv[3], "--texty") == 0;
  return true;
}

bool write_one_line(std::FILE* out, std::uint64_t bytes) {
  const std::string block(65536, 'x');
  for (std::uint64_t left = bytes; left > 0;) {
    std::size_t n =
        left < block.size() ? static_cast<std::size_t>(left) : block.size();
    if (std::fwrite(block.data(), 1, n, out) != n) return false;
    left -= n;
  }
  return true;
}

// Appends a section to `text`: its title between two rules, then entries
// until the section holds 24 or entry number `last` has been written.
void append_section(std::string& text, unsigned section, unsigned& number,
                    std::uint64_t last, std::uint32_t& state) {
  text += kRule;
  text += "  Conferences of region " + std::to_string(section) + "\r\n";
  text += kRule;
  for (int i = 0; i < 24 && number < last; ++i) {
    text += entry(++number, i % 8 == 7, state);
  }
}

// A section as real lists have them: its title between two rules, a few
// lines about the region and its hub, then entries in small groups, each
// with a line of its moderator's notes, and a rule every other group.
void append_texty_section(std::string& text, unsigned section, unsigned& number,
                          std::uint32_t& state) {
  text += kRule;
  text += "  Conferences of region " + std::to_string(section) + "\r\n";
  text += kRule;
  text += "  Hub: " + padded(kSponsors[next_random(state) % 6], 17) +
          " at 1:" + std::to_string(100 + section % 900) +
          "/0, polled nightly; new links by netmail to the hub.\r\n";
  text +=
      "  Conferences marked * are official network conferences; those "
      "marked\r\n  a need an adult's request to the sponsor.\r\n\r\n";
  for (int group = 0; group < 4; ++group) {
    for (int i = 0; i < 6; ++i) text += entry(++number, i == 5, state);
    text +=
        "      Notes: rules posted monthly; off-topic posts go to the "
        "chat echo.\r\n";
    if (group % 2 == 1) text += kRule;
  }
  text += "\r\n";
}

// Sections until the echolist reaches the requested size or entry count;
// the section that reaches it is written whole.
bool write_sections(std::FILE* out, const Request& request) {
  std::uint32_t state = 20261222u;
  std::uint64_t last = request.by_entries ? request.amount : UINT64_MAX;
  std::uint64_t written = 0;
  // The first E line ends the preamble and is not converted.
  std::string text = preamble() + "E##/### Echo Conference Name/Subject\r\n";
  unsigned number = 0;
  for (unsigned section = 0;; ++section) {
    if (request.texty) {
      append_texty_section(text, section, number, state);
    } else {
      append_section(text, section, number, last, state);
    }
    bool done = request.by_entries ? number >= last
                                   : written + text.size() >= request.amount;
    if (!put(out, text)) return false;
    if (done) return true;
    written += text.size();
    text.clear();
  }
}

int usage() {
  (void)std::fprintf(stderr,
                     "usage: make_echolist BYTES PATH [--one-line | --texty]\n"
                     "       make_echolist --entries N PATH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (!parse_request(argc, argv, request)) return usage();
  std::FILE* out = std::fopen(request.path, "wb");
  if (out == nullptr) {
    std::perror(request.path);
    return 1;
  }
  bool ok = request.one_line ? write_one_line(out, request.amount)
                             : write_sections(out, request);
  if (std::fclose(out) != 0 || !ok) {
    std::perror(request.path);
    return 1;
  }
  return 0;
}
