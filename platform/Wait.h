// The 1 s wait of the TDC mode load, replaceable so that no test sleeps.
#pragma once

namespace platform {

using WaitFunction = void (*)(int milliseconds);

// Waits the given time through the installed wait function (Sleep by default).
void Wait(int milliseconds);
// Installs another wait function; null restores the real one. Returns the previous one.
WaitFunction SetWaitFunction(WaitFunction wait);

}  // namespace platform
