// Writes a large, realistic echolist for the benchmark and the memory check:
// a preamble, then sections of rule lines, text lines, E lines and FA lines
// laid out like the column header, with CR LF line ends.
//
//   make_echolist BYTES PATH              an echolist of about BYTES bytes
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

int usage() {
  (void)std::fprintf(stderr,
                     "usage: make_echolist BYTES PATH [--one-line]\n"
                     "       make_echolist --entries N PATH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  bool by_entries = std::strcmp(argv[1], "--entries") == 0;
  if (by_entries && argc < 4) return usage();
  std::uint64_t amount = std::strtoull(argv[by_entries ? 2 : 1], nullptr, 10);
  const char* path = argv[by_entries ? 3 : 2];
  bool one_line =
      !by_entries && argc > 3 && std::strcmp(argv[3], "--one-line") == 0;

  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  bool ok = true;
  if (one_line) {
    std::string block(65536, 'x');
    for (std::uint64_t left = amount; ok && left > 0;) {
      std::size_t n =
          left < block.size() ? static_cast<std::size_t>(left) : block.size();
      ok = std::fwrite(block.data(), 1, n, out) == n;
      left -= n;
    }
  } else {
    std::uint32_t state = 20261222u;
    std::uint64_t written = 0;
    std::string text = preamble();
    // The first E line ends the preamble and is not converted.
    text += "E##/### Echo Conference Name/Subject\r\n";
    unsigned number = 0;
    for (unsigned section = 0; ok; ++section) {
      text += kRule;
      text += "  Conferences of region " + std::to_string(section) + "\r\n";
      text += kRule;
      for (int i = 0; i < 24; ++i) text += entry(++number, i % 8 == 7, state);
      if (by_entries ? number >= amount : written + text.size() >= amount) {
        break;
      }
      ok = put(out, text);
      written += text.size();
      text.clear();
    }
    if (by_entries) {
      // Exactly `amount` entries: drop the section's extra ones.
      while (number > amount) {
        text.erase(text.rfind("\r\n", text.size() - 3) + 2);
        --number;
      }
    }
    ok = ok && put(out, text);
  }
  if (std::fclose(out) != 0 || !ok) {
    std::perror(path);
    return 1;
  }
  return 0;
}
