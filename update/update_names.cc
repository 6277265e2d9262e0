#include "update/update_names.h"

#include <chrono>
#include <random>

namespace korvant {
namespace {

// Where the folder part of `path` ends: after its last separator.
std::size_t name_start(const std::string& path) {
#ifdef _WIN32
  std::size_t separator = path.find_last_of("/\\:");
#else
  std::size_t separator = path.find_last_of('/');
#endif
  return separator == std::string::npos ? 0 : separator + 1;
}

bool is_absolute(const std::string& path) {
#ifdef _WIN32
  return path.size() >= 2 &&
         (path[1] == ':' || path[0] == '\\' || path[0] == '/');
#else
  return !path.empty() && path[0] == '/';
#endif
}

// FNV-1a: the same name always gives the same shortened name.
std::uint32_t name_hash(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  for (char byte : name) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
  }
  return hash;
}

// `name` with `before` and `after` around it, its middle cut and a hash of
// the whole put in where the result would not fit one folder entry. A cut
// never splits a UTF-8 character, which Windows could not spell.
std::string fitted(const std::string& before, const std::string& name,
                   const std::string& after) {
  if (before.size() + name.size() + after.size() <= kNameLimit) {
    return before + name + after;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string hash = "~";
  std::uint32_t value = name_hash(name);
  for (int i = 0; i < 8; ++i, value >>= 4) hash += kHex[value & 15];
  std::size_t keep = kNameLimit - before.size() - after.size() - hash.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  return before + name.substr(0, keep) + hash + after;
}

struct KindWord {
  SiblingKind kind;
  const char* word;
};

// What tells each kind of hidden file apart, after the bulletin's name.
constexpr KindWord kKindWords[] = {
    {SiblingKind::kNew, ".new-"},
    {SiblingKind::kRecorded, ".rec-"},
    {SiblingKind::kOld, ".old-"},
};

const char* kind_word(SiblingKind kind) {
  for (const KindWord& word : kKindWords) {
    if (word.kind == kind) return word.word;
  }
  return "";
}

}  // namespace

std::string folder_part(const std::string& path) {
  return path.substr(0, name_start(path));
}

std::string name_part(const std::string& path) {
  return path.substr(name_start(path));
}

std::string folder_to_open(const std::string& path) {
  std::string folder = folder_part(path);
  return folder.empty() ? "." : folder;
}

std::string resolve_link_target(const std::string& link,
                                const std::string& target) {
  if (is_absolute(target)) return target;
  return folder_part(link) + target;
}

std::string sibling_prefix(const std::string& bulletin, SiblingKind kind) {
  std::string after = kind_word(kind);
  after.append(kTagLength, 'x');
  std::string name = fitted(".", name_part(bulletin), after);
  return folder_part(bulletin) + name.substr(0, name.size() - kTagLength);
}

bool is_sibling_name(const std::string& name, const std::string& bulletin,
                     SiblingKind kind) {
  std::string prefix = name_part(sibling_prefix(bulletin, kind));
  return name.size() == prefix.size() + kTagLength &&
         name.compare(0, prefix.size(), prefix) == 0;
}

std::string sibling_name(const std::string& bulletin, SiblingKind kind,
                         std::uint32_t tag) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name = sibling_prefix(bulletin, kind);
  for (std::size_t i = 0; i < kTagLength; ++i, tag >>= 5) {
    name += kDigits[tag & 31];
  }
  return name;
}

std::string lock_name(const std::string& file) {
  return folder_part(file) + fitted(".", name_part(file), ".lock");
}

std::string record_name(const std::string& ascii_bulletin) {
  return folder_part(ascii_bulletin) +
         fitted(".", name_part(ascii_bulletin), ".commit");
}

// Seeded from the clock and where the stack lies, not std::random_device,
// which would tie the package to the newest C library for arc4random().
std::uint32_t random_tag() {
  static std::mt19937 random = [] {
    int here = 0;
    auto now = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    auto place =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here));
    std::seed_seq seed{static_cast<std::uint32_t>(now),
                       static_cast<std::uint32_t>(now >> 32),
                       static_cast<std::uint32_t>(place),
                       static_cast<std::uint32_t>(place >> 32)};
    return std::mt19937(seed);
  }();
  return static_cast<std::uint32_t>(random());
}

}  // namespace korvant
