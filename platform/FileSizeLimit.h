// A limit on the size of the files a process may write (ulimit -f, a batch system's quota):
// reached, it ends the process with SIGXFSZ unless the signal is ignored.
#pragma once

namespace platform {

// From now on a write past the file-size limit fails (EFBIG) as a write to a full disk does,
// instead of ending the process on the spot, which would leave a torn row in a partial file,
// no run record and the condition file's lock behind: the run keeps its whole rows, says how
// many reached the file and ends with the status of a file it could not write. Windows knows
// no such limit; there it does nothing.
void FailWritesPastTheSizeLimit();

}  // namespace platform
