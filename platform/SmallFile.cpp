#include "platform/SmallFile.h"

#include <cerrno>
#include <cstring>

#include "platform/DiskEvents.h"
#include "platform/NewFile.h"
#include "platform/ReplaceFile.h"

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace platform {

namespace {

// Temporary names after the first: used only when the first is taken and no lock cleared it.
constexpr int kTemporaryNames = 100;

std::string TemporaryName(const std::string& path, int attempt) {
    return attempt == 0 ? TemporaryNameFor(path)
                        : TemporaryNameFor(path) + "." + std::to_string(attempt);
}

std::string TooLarge(unsigned long long size, std::size_t limit) {
    return "it holds " + std::to_string(size) + " bytes; at most " + std::to_string(limit) +
           " are read";
}

}  // namespace

std::string TemporaryNameFor(const std::string& path) {
    return path + ".saving";
}

#if defined(_WIN32)

namespace {

// A directory is not opened as a file on Windows: it is told before the open.
bool IsDirectory(const std::string& path, std::string& reason) {
    if (platform::IsDirectory(path)) {
        reason = "it is a directory, not a file";
        return true;
    }
    return false;
}

// The reason for a handle that is not a file on a disk.
std::string KindOf(DWORD type) {
    return type == FILE_TYPE_PIPE ? "it is a pipe, not a file" : "it is a device, not a file";
}

}  // namespace

ReadOutcome ReadSmallFile(const std::string& path, std::size_t limit, std::string& contents,
                          std::string& reason) {
    contents.clear();
    if (IsDirectory(path, reason)) {
        return ReadOutcome::Refused;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            reason = WindowsErrorText(error);
            return ReadOutcome::Missing;
        }
        reason = WindowsErrorText(error);
        return ReadOutcome::Refused;
    }
    // CON, NUL, COM1 and pipes open like files; only a file on a disk ends.
    const DWORD type = GetFileType(file);
    LARGE_INTEGER size{};
    ReadOutcome outcome = ReadOutcome::Read;
    if (type != FILE_TYPE_DISK) {
        reason = KindOf(type);
        outcome = ReadOutcome::Refused;
    } else if (GetFileSizeEx(file, &size) == 0) {
        reason = WindowsErrorText(GetLastError());
        outcome = ReadOutcome::Refused;
    } else if (static_cast<unsigned long long>(size.QuadPart) > limit) {
        reason = TooLarge(static_cast<unsigned long long>(size.QuadPart), limit);
        outcome = ReadOutcome::Refused;
    }
    // Read to the end, but never more than the limit: the file may grow meanwhile.
    char chunk[4096];
    while (outcome == ReadOutcome::Read) {
        DWORD count = 0;
        if (ReadFile(file, chunk, sizeof chunk, &count, nullptr) == 0) {
            reason = WindowsErrorText(GetLastError());
            outcome = ReadOutcome::Refused;
        } else if (count == 0) {
            break;
        } else if (contents.size() + count > limit) {
            reason = TooLarge(contents.size() + count, limit);
            outcome = ReadOutcome::Refused;
        } else {
            contents.append(chunk, count);
        }
    }
    CloseHandle(file);
    if (outcome != ReadOutcome::Read) {
        contents.clear();
    }
    return outcome;
}

bool PlainFileOrNone(const std::string& path, std::string& reason) {
    if (IsDirectory(path, reason)) {
        return false;
    }
    // Opened for nothing but its type: a device answers as one without being read.
    HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return true;
    }
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (type != FILE_TYPE_DISK) {
        reason = KindOf(type);
        return false;
    }
    return true;
}

std::string FollowLinks(const std::string& path) {
    return path;
}

bool SaveSmallFile(const std::string& path, const std::string& contents, std::string& reason) {
    const std::string& target = path;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string temporary;
    for (int attempt = 0; attempt < kTemporaryNames && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = TemporaryName(target, attempt);
        // CREATE_NEW: never through a name that exists, whatever stands there.
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                reason = WindowsErrorText(error);
                return false;
            }
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        reason = "every temporary name beside it is taken";
        return false;
    }
    bool written = true;
    std::size_t done = 0;
    while (written && done < contents.size()) {
        const std::size_t rest = contents.size() - done;
        const DWORD piece = rest > 1U << 20 ? 1U << 20 : static_cast<DWORD>(rest);
        DWORD count = 0;
        if (WriteFile(file, contents.data() + done, piece, &count, nullptr) == 0 || count == 0) {
            reason = WindowsErrorText(GetLastError());
            written = false;
        }
        done += count;
    }
    if (written && FlushFileBuffers(file) == 0) {
        reason = WindowsErrorText(GetLastError());
        written = false;
    } else if (written) {
        TellDiskEvent(DiskEvent::kSynced, temporary);
    }
    if (CloseHandle(file) == 0 && written) {
        reason = WindowsErrorText(GetLastError());
        written = false;
    }
    if (!written || !ReplaceExistingFile(temporary, target, reason)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

#else

namespace {

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "it is a directory, not a file";
    }
    if (S_ISFIFO(mode)) {
        return "it is a FIFO, not a file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device, not a file";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket, not a file";
    }
    return "it is not a plain file";
}

// Whether the file is one to read: a plain file within the limit.
bool Readable(const struct stat& status, std::size_t limit, std::string& reason) {
    if (!S_ISREG(status.st_mode)) {
        reason = KindOf(status.st_mode);
        return false;
    }
    if (static_cast<unsigned long long>(status.st_size) > limit) {
        reason = TooLarge(static_cast<unsigned long long>(status.st_size), limit);
        return false;
    }
    return true;
}

// Writes the whole of contents, a write cut short by a signal tried again; false with the
// system's reason.
bool WriteAll(int descriptor, const std::string& contents, std::string& reason) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t count = ::write(descriptor, contents.data() + done, contents.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            reason = std::strerror(count == 0 ? EIO : errno);
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// The folder's entry of a replaced file reaches the disk too (power cut right after a save).
void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        if (::fsync(descriptor) != 0) {
            // Not every file system syncs a folder; the file itself is on the disk.
        }
        ::close(descriptor);
    }
}

}  // namespace

ReadOutcome ReadSmallFile(const std::string& path, std::size_t limit, std::string& contents,
                          std::string& reason) {
    contents.clear();
    // Looked at before it is opened: opening a FIFO for reading waits for a writer.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        reason = std::strerror(error);
        return error == ENOENT ? ReadOutcome::Missing : ReadOutcome::Refused;
    }
    if (!Readable(status, limit, reason)) {
        return ReadOutcome::Refused;
    }
    // Without waiting, in case a FIFO took the file's place since; checked again once open.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        reason = std::strerror(error);
        return error == ENOENT ? ReadOutcome::Missing : ReadOutcome::Refused;
    }
    ReadOutcome outcome = ReadOutcome::Read;
    if (::fstat(descriptor, &status) != 0) {
        reason = std::strerror(errno);
        outcome = ReadOutcome::Refused;
    } else if (!Readable(status, limit, reason)) {
        outcome = ReadOutcome::Refused;
    }
    // Read to the end, but never more than the limit: the file may grow meanwhile.
    char chunk[4096];
    while (outcome == ReadOutcome::Read) {
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            reason = std::strerror(errno);
            outcome = ReadOutcome::Refused;
        } else if (count == 0) {
            break;
        } else if (contents.size() + static_cast<std::size_t>(count) > limit) {
            reason = TooLarge(contents.size() + static_cast<std::size_t>(count), limit);
            outcome = ReadOutcome::Refused;
        } else {
            contents.append(chunk, static_cast<std::size_t>(count));
        }
    }
    ::close(descriptor);
    if (outcome != ReadOutcome::Read) {
        contents.clear();
    }
    return outcome;
}

bool PlainFileOrNone(const std::string& path, std::string& reason) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
        return true;
    }
    reason = KindOf(status.st_mode);
    return false;
}

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    // As many links as the system itself follows; a loop ends at the name it ends at.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return current;
        }
        std::vector<char> buffer(256);
        ssize_t length = 0;
        while ((length = ::readlink(current.c_str(), buffer.data(), buffer.size())) >= 0 &&
               static_cast<std::size_t>(length) == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        if (length <= 0) {
            return current;
        }
        std::string target(buffer.data(), static_cast<std::size_t>(length));
        // A relative link leads from the folder the link stands in.
        const std::size_t slash = current.rfind('/');
        if (target[0] != '/' && slash != std::string::npos) {
            target.insert(0, current, 0, slash + 1);
        }
        current = target;
    }
    return current;
}

bool SaveSmallFile(const std::string& path, const std::string& contents, std::string& reason) {
    const std::string target = FollowLinks(path);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    int descriptor = -1;
    std::string temporary;
    for (int attempt = 0; attempt < kTemporaryNames && descriptor < 0; ++attempt) {
        temporary = TemporaryName(target, attempt);
        // O_EXCL: created new, never opened through a name that exists (a link that leads
        // elsewhere included). Only this user may see it until it has the old file's mode.
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            replacing ? 0600 : 0666);
        if (descriptor < 0 && errno != EEXIST) {
            reason = std::strerror(errno);
            return false;
        }
    }
    if (descriptor < 0) {
        reason = "every temporary name beside it is taken";
        return false;
    }
    bool written = true;
    if (replacing) {
        // The owner and group of the old file where this user may give them (root may give
        // both, a member of the file's group that group), then its permission bits.
        if (::fchown(descriptor, old.st_uid, old.st_gid) != 0 &&
            ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // The file stays this user's and this user's group's.
        }
        if (::fchmod(descriptor, old.st_mode & 07777) != 0) {
            reason = std::strerror(errno);
            written = false;
        }
    }
    if (written && !WriteAll(descriptor, contents, reason)) {
        written = false;
    }
    if (written && ::fsync(descriptor) != 0) {
        reason = std::strerror(errno);
        written = false;
    } else if (written) {
        TellDiskEvent(DiskEvent::kSynced, temporary);
    }
    if (::close(descriptor) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    if (!written || !ReplaceExistingFile(temporary, target, reason)) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(target);
    return true;
}

#endif

}  // namespace platform
