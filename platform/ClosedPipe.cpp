#include "platform/ClosedPipe.h"

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace platform {

void FailWritesToClosedPipes() {
#if !defined(_WIN32)
    // With SIGPIPE ignored, write() to a pipe without a reader returns EPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
#endif
}

}  // namespace platform
