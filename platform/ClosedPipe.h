// Standard output (or error) that is a pipe whose reader has gone: a `| head` that has
// ended, a log viewer that was closed.
#pragma once

namespace platform {

// From now on a write to a pipe that nobody reads any more fails (the stream goes bad and
// the program says so and ends with its status) instead of ending the process on the spot,
// which would leave a measured scan in its partial files, uncounted as completed and
// without its run record. Windows already fails such a write; there it does nothing.
void FailWritesToClosedPipes();

}  // namespace platform
