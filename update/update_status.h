// korvant-update's exit statuses: a conversion's own (bulletin/exit_status.h)
// and, after them, the two that only an update ends with.
#ifndef KORVANT_UPDATE_UPDATE_STATUS_H_
#define KORVANT_UPDATE_UPDATE_STATUS_H_

#include "bulletin/exit_status.h"

namespace korvant {

// The statuses that only korvant-update ends with.
enum UpdateStatus : int {
  kLooksIncomplete = kLastKorvantStatus + 1,  // the new list was kept out
  kUpdateHeld = kLooksIncomplete + 1,  // another update held the bulletins
};

// korvant-update's last status: it ends with one from kSuccess to this one.
inline constexpr int kLastUpdateStatus = kUpdateHeld;

}  // namespace korvant

#endif  // KORVANT_UPDATE_UPDATE_STATUS_H_
