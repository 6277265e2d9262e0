// The standard streams as the process finds them at start-up.
#ifndef KORVANT_IO_STANDARD_STREAMS_H_
#define KORVANT_IO_STANDARD_STREAMS_H_

namespace korvant {

// Makes sure descriptors 0-2 are open, so that a bulletin created while one
// of them is closed can never be taken for the console, and keeps a closed
// pipe on the console from killing a conversion half-way.
void prepare_standard_streams();

}  // namespace korvant

#endif  // KORVANT_IO_STANDARD_STREAMS_H_
