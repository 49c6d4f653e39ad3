// The Windows API as the platform stand-ins include it; only platform/ includes this.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace platform {

// The system's text for a Windows error code, without its trailing line end and full stop;
// "system error N" when the system has none.
std::string WindowsErrorText(DWORD code);

}  // namespace platform
#endif
