#include "platform/AppendFile.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)

bool AppendToFile(const std::string& path, const std::string& bytes, std::string& reason) {
    // Append access alone: every write goes to the end of the file, as with O_APPEND.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = WindowsErrorText(GetLastError());
        return false;
    }
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const DWORD writeError = wrote ? 0 : GetLastError();
    const BOOL closed = CloseHandle(file);
    if (!wrote) {
        reason = WindowsErrorText(writeError);
        return false;
    }
    if (written != bytes.size()) {
        reason = "only " + std::to_string(written) + " of " + std::to_string(bytes.size()) +
                 " bytes were written";
        return false;
    }
    if (!closed) {
        reason = WindowsErrorText(GetLastError());
        return false;
    }
    return true;
}

#else

bool AppendToFile(const std::string& path, const std::string& bytes, std::string& reason) {
    const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ssize_t written = 0;
    do {
        written = ::write(file, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    const int writeError = errno;
    if (written >= 0 && static_cast<std::size_t>(written) != bytes.size()) {
        // A short write (a full disk, a file size limit) left a piece at the end of the file. A
        // second write would no longer be one append, so the piece is cut off again, which leaves
        // the file as it was, and the failure is reported.
        const off_t end = ::lseek(file, 0, SEEK_CUR);
        if (end >= written) {
            (void)::ftruncate(file, end - written);
        }
        ::close(file);
        reason = "only " + std::to_string(written) + " of " + std::to_string(bytes.size()) +
                 " bytes could be written";
        return false;
    }
    const int closed = ::close(file);
    const int closeError = errno;
    if (written < 0) {
        reason = std::strerror(writeError);
        return false;
    }
    if (closed != 0) {
        reason = std::strerror(closeError);
        return false;
    }
    return true;
}

#endif

}  // namespace platform
