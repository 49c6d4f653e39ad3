#include "platform/FileSizeLimit.h"

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace platform {

void FailWritesPastTheSizeLimit() {
#if !defined(_WIN32)
    // With SIGXFSZ ignored, a write() past the limit returns EFBIG (or writes what fits).
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
#endif
}

}  // namespace platform
