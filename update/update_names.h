// The names an update works with: the folder and name parts of a path,
// and the hidden files it keeps beside a bulletin, which fit the system's
// limit on a name whatever the bulletin's own.
#ifndef KORVANT_UPDATE_UPDATE_NAMES_H_
#define KORVANT_UPDATE_UPDATE_NAMES_H_

#include <cstdint>
#include <string>

namespace korvant {

// Longest name of one folder entry, in bytes, on the systems the programs
// run on.
constexpr std::size_t kNameLimit = 255;

// More links in a row than this are a loop.
constexpr int kLinkHops = 40;

// The folder part of `path`, with its separator; empty for a bare name.
std::string folder_part(const std::string& path);

// The name after the folder part.
std::string name_part(const std::string& path);

// The folder to open for `path`'s folder: "." for a bare name.
std::string folder_to_open(const std::string& path);

// `target` of a link that lies at `link`, as a path from where the run
// stands: a relative target counts from the link's folder.
std::string resolve_link_target(const std::string& link,
                                const std::string& target);

// What each kind of hidden file beside a bulletin is for.
enum class SiblingKind {
  kNew,       // a new file that no record names: `.NAME.new-XXXXXX`
  kRecorded,  // a new file that its run's record names: `.NAME.rec-XXXXXX`
  kOld,       // the old file, kept while the new ones are renamed, and
              // named in the record: `.NAME.old-XXXXXX`
};

// The start, up to its random tag, of a hidden file of `kind` beside
// `bulletin`: all that a later run needs to find it again.
std::string sibling_prefix(const std::string& bulletin, SiblingKind kind);

// True when `name`, a name without its folder, is a hidden file of `kind`
// beside `bulletin`, whatever its tag.
bool is_sibling_name(const std::string& name, const std::string& bulletin,
                     SiblingKind kind);

// A hidden file of `kind` beside `bulletin`, told apart by `tag`.
std::string sibling_name(const std::string& bulletin, SiblingKind kind,
                         std::uint32_t tag);

// Length of the random tag that ends a sibling's name.
constexpr std::size_t kTagLength = 6;

// The lock of a file that updates replace, which keeps two of them
// apart: `.NAME.lock`, hidden, as the update's other files beside it are
// (a board that lists its folder shows no lock), and shortened where that
// would not fit. The ASCII bulletin's is the same as any other file's, so
// that a job which writes a file as its ASCII bulletin and one that
// writes it as another output take one lock.
std::string lock_name(const std::string& file);

// The record of an update, beside the ASCII bulletin: the log written
// ahead of each step (update_record.h), from which a run after a crash
// finishes or undoes what the crashed one began.
std::string record_name(const std::string& ascii_bulletin);

// A random tag for a sibling's name.
std::uint32_t random_tag();

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_NAMES_H_
