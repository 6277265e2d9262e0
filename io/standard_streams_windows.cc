#include "io/standard_streams.h"

namespace korvant {

// The CRT marks descriptors 0-2 as in use even when the process has no
// standard handles, and there is no SIGPIPE.
void prepare_standard_streams() {}

}  // namespace korvant
