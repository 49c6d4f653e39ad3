/*
 * Turns a Windows error code into text that can stand inside a longer message.
 */
#include "platform/WindowsApi.h"

#if defined(_WIN32)
namespace platform {

std::string WindowsErrorText(DWORD code) {
    char text[512] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    // FormatMessageA returns 0 when it fails, which leaves the message empty and leads to the
    // numbered text below.
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    if (message.empty()) {
        message = "system error " + std::to_string(code);
    }
    return message;
}

}  // namespace platform
#endif
