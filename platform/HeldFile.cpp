#include "platform/HeldFile.h"

#include <cerrno>
#include <cstring>

#include "platform/ReplaceFile.h"
#include "platform/SmallFile.h"

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

HeldFile::~HeldFile() {
    Close();
}

#if defined(_WIN32)

namespace {

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

bool WriteAll(HANDLE file, std::uint64_t offset, const std::string& bytes, std::string& reason) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at = At(offset + done);
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() - done);
        if (WriteFile(file, bytes.data() + done, chunk, &wrote, &at) == 0) {
            reason = WindowsErrorText(GetLastError());
            return false;
        }
        done += wrote;
    }
    return true;
}

}  // namespace

bool HeldFile::Create(const std::string& path, const std::string& contents, std::string& reason) {
    Close();
    const std::string temporary = TemporaryNameFor(path);
    DeleteFileA(temporary.c_str());
    // Readers may read it, and it may be renamed while open; nobody else writes to it. (No
    // leave to delete is asked for here: a reader that does not share it could not open it.)
    HANDLE made = CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        reason = "cannot create " + temporary + ": " + WindowsErrorText(GetLastError());
        return false;
    }
    OVERLAPPED held = At(kHeldByte);
    if (LockFileEx(made, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &held) ==
            0 ||
        !WriteAll(made, 0, contents, reason) || !ReplaceExistingFile(temporary, path, reason)) {
        if (reason.empty()) {
            reason = WindowsErrorText(GetLastError());
        }
        CloseHandle(made);
        DeleteFileA(temporary.c_str());
        return false;
    }
    handle = made;
    return true;
}

bool HeldFile::WriteAt(std::uint64_t offset, const std::string& bytes, std::string& reason) {
    if (handle == nullptr) {
        reason = "the file is not open";
        return false;
    }
    return WriteAll(static_cast<HANDLE>(handle), offset, bytes, reason);
}

bool HeldFile::Rewrite(const std::string& contents, std::string& reason) {
    if (!WriteAt(0, contents, reason)) {
        return false;
    }
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(contents.size());
    if (SetFilePointerEx(static_cast<HANDLE>(handle), end, nullptr, FILE_BEGIN) == 0 ||
        SetEndOfFile(static_cast<HANDLE>(handle)) == 0) {
        reason = WindowsErrorText(GetLastError());
        return false;
    }
    return true;
}

void HeldFile::Close() {
    if (handle != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle));
        handle = nullptr;
    }
}

bool HeldFile::IsOpen() const {
    return handle != nullptr;
}

Holder HolderOf(const std::string& path, std::string& reason) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return Holder::Missing;
        }
        reason = WindowsErrorText(error);
        return Holder::Unknown;
    }
    // A shared lock, tried without waiting: it fails while the maker holds its lock. Got,
    // it is let go at once; the maker never asks for this byte again, so it waits for
    // nothing.
    OVERLAPPED held = At(kHeldByte);
    Holder holder = Holder::Unknown;
    if (LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &held) != 0) {
        OVERLAPPED again = At(kHeldByte);
        UnlockFileEx(file, 0, 1, 0, &again);
        holder = Holder::Gone;
    } else if (GetLastError() == ERROR_LOCK_VIOLATION) {
        holder = Holder::Running;
    } else {
        reason = WindowsErrorText(GetLastError());
    }
    CloseHandle(file);
    return holder;
}

#else

namespace {

// Open-file-description locks where the system has them: they belong to the descriptor,
// so no other open and close of the file in this process lets go of them.
#if defined(F_OFD_SETLK)
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

struct flock HeldByte(short type) {
    struct flock byte {};
    byte.l_type = type;
    byte.l_whence = SEEK_SET;
    byte.l_start = static_cast<off_t>(kHeldByte);
    byte.l_len = 1;
    byte.l_pid = 0;
    return byte;
}

bool WriteAll(int descriptor, std::uint64_t offset, const std::string& bytes, std::string& reason) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(descriptor, bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(offset + done));
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

bool HeldFile::Create(const std::string& path, const std::string& contents, std::string& reason) {
    Close();
    const std::string temporary = TemporaryNameFor(path);
    ::unlink(temporary.c_str());
    const int made =
        ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (made < 0) {
        reason = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    struct flock held = HeldByte(F_WRLCK);
    if (::fcntl(made, kSetLock, &held) != 0) {
        reason = "cannot lock " + temporary + ": " + std::strerror(errno);
    } else if (WriteAll(made, 0, contents, reason) &&
               ReplaceExistingFile(temporary, path, reason)) {
        descriptor = made;
        return true;
    }
    ::close(made);
    ::unlink(temporary.c_str());
    return false;
}

bool HeldFile::WriteAt(std::uint64_t offset, const std::string& bytes, std::string& reason) {
    if (descriptor < 0) {
        reason = "the file is not open";
        return false;
    }
    return WriteAll(descriptor, offset, bytes, reason);
}

bool HeldFile::Rewrite(const std::string& contents, std::string& reason) {
    if (!WriteAt(0, contents, reason)) {
        return false;
    }
    if (::ftruncate(descriptor, static_cast<off_t>(contents.size())) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

void HeldFile::Close() {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

bool HeldFile::IsOpen() const {
    return descriptor >= 0;
}

Holder HolderOf(const std::string& path, std::string& reason) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) {
        if (errno == ENOENT) {
            return Holder::Missing;
        }
        reason = std::strerror(errno);
        return Holder::Unknown;
    }
    // Only asked: the system says whether a lock is held there, and nothing is taken.
    struct flock byte = HeldByte(F_WRLCK);
    Holder holder = Holder::Unknown;
    if (::fcntl(file, kGetLock, &byte) == 0) {
        holder = byte.l_type == F_UNLCK ? Holder::Gone : Holder::Running;
    } else {
        reason = std::strerror(errno);
    }
    ::close(file);
    return holder;
}

#endif

}  // namespace platform
