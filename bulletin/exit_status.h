// The exit statuses of a conversion, which are korvant's, as scripts test
// them. korvant-update adds its own after these (update/update_status.h).
#ifndef KORVANT_BULLETIN_EXIT_STATUS_H_
#define KORVANT_BULLETIN_EXIT_STATUS_H_

namespace korvant {

// How a conversion, and so a run of korvant, ends.
enum ExitStatus : int {
  kSuccess = 0,                 // both bulletins complete
  kInsufficientParameters = 1,  // no echolist named
  kCannotOpen = 2,              // a file could not be opened or created
  kCannotReadOrWrite = 3,       // the echolist or a bulletin failed mid-run
};

// korvant's last status: it ends with one from kSuccess to this one.
inline constexpr int kLastKorvantStatus = kCannotReadOrWrite;

}  // namespace korvant

#endif  // KORVANT_BULLETIN_EXIT_STATUS_H_
