/*
 * Sends waits through one replaceable function pointer that starts at the real sleep.
 */
#include "platform/Wait.h"

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <chrono>
#include <thread>
#endif

namespace platform {

namespace {

void RealWait(int milliseconds) {
#if defined(_WIN32)
    // Sleep takes an unsigned count: -1 passed on as it is would mean INFINITE, a wait without
    // end.
    Sleep(static_cast<DWORD>(milliseconds < 0 ? 0 : milliseconds));
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#endif
}

WaitFunction installedWait = RealWait;

}  // namespace

void Wait(int milliseconds) {
    installedWait(milliseconds);
}

WaitFunction SetWaitFunction(WaitFunction wait) {
    const WaitFunction previous = installedWait;
    installedWait = wait != nullptr ? wait : RealWait;
    return previous;
}

}  // namespace platform
