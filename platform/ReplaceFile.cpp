#include "platform/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/DiskEvents.h"

#if defined(_WIN32)
#include <io.h>

#include "platform/WindowsApi.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)
namespace {
constexpr int kReplaceAttempts = 40;
constexpr DWORD kReplaceWaitMs = 50;
}  // namespace
#endif

bool FileExists(const std::string& path) {
#if defined(_WIN32)
    return _access(path.c_str(), 0) == 0;
#else
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
#endif
}

bool ReplaceExistingFile(const std::string& from, const std::string& to, std::string& reason) {
    // A rename replaces a read-only file on POSIX systems as long as the directory may be
    // written, so the old file's own write permission is checked first.
#if defined(_WIN32)
    if (_access(to.c_str(), 0) == 0 && _access(to.c_str(), 2) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    // A file that another program has open for a moment (a viewer, a virus scanner, a
    // backup) cannot be replaced until it lets go: tried again for up to two seconds.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
            break;
        }
        const DWORD error = GetLastError();
        const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                          error == ERROR_LOCK_VIOLATION;
        if (!held || attempt == kReplaceAttempts) {
            reason = WindowsErrorText(error);
            return false;
        }
        Sleep(kReplaceWaitMs);
    }
#else
    if (::access(to.c_str(), F_OK) == 0 && ::access(to.c_str(), W_OK) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        reason = std::strerror(errno);
        return false;
    }
#endif
    TellDiskEvent(DiskEvent::kReplaced, from);
    return true;
}

}  // namespace platform
