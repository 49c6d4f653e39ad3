#include "platform/KeyPress.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void WaitForKey() {
#if defined(_WIN32)
    std::fflush(stdout);
    // The command interpreter prints its own prompt and waits for one key.
    (void)std::system("PAUSE");
#else
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    // One byte, or at once at the end of input.
    (void)std::getchar();
#endif
}

}  // namespace platform
