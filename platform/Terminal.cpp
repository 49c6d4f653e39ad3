#include "platform/Terminal.h"

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)

bool StandardErrorIsTerminal() {
    // Only a console handle has a console mode; a file or a pipe makes the call fail.
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

int StandardErrorColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        return 0;
    }
    // The visible window, not the (wider) screen buffer behind it.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 0;
}

#else

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

int StandardErrorColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

#endif

}  // namespace platform
