#include "platform/FileLock.h"

#include <cerrno>
#include <cstring>

#include "platform/FileIdentity.h"
#include "platform/SmallFile.h"

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// A save of the file that its process did not finish leaves its temporary file behind; with
// the lock held nobody else saves the file, so it is a leftover.
void RemoveLeftoverOf(const std::string& file) {
    const std::string leftover = TemporaryNameFor(FollowLinks(file));
#if defined(_WIN32)
    DeleteFileA(leftover.c_str());
#else
    ::unlink(leftover.c_str());
#endif
}

}  // namespace

namespace {

LockFileOpenedHook lockFileOpened = nullptr;
void* lockFileOpenedContext = nullptr;

}  // namespace

void SetLockFileOpenedHook(LockFileOpenedHook hook, void* context) {
    lockFileOpened = hook;
    lockFileOpenedContext = context;
}

std::string LockFileNameFor(const std::string& file) {
    return FollowLinks(file) + ".lock";
}

FileLock::~FileLock() {
    Unlock();
}

#if defined(_WIN32)

LockOutcome FileLock::TryLock(const std::string& file, std::string& reason) {
    Unlock();
    const std::string name = LockFileNameFor(file);
    // Opened without sharing: while this process holds it, no other opens it. Deleted when
    // the handle closes, which the system does for a process that was killed.
    HANDLE opened =
        CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            return LockOutcome::Busy;
        }
        reason = WindowsErrorText(error);
        return LockOutcome::Failed;
    }
    OVERLAPPED whole{};
    if (LockFileEx(opened, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) ==
        0) {
        const DWORD error = GetLastError();
        CloseHandle(opened);
        if (error == ERROR_LOCK_VIOLATION) {
            return LockOutcome::Busy;
        }
        reason = WindowsErrorText(error);
        return LockOutcome::Failed;
    }
    handle = opened;
    lockName = name;
    RemoveLeftoverOf(file);
    return LockOutcome::Locked;
}

void FileLock::Unlock() {
    if (handle != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle));
        handle = nullptr;
    }
    lockName.clear();
}

bool FileLock::Held() const {
    return handle != nullptr;
}

#else

namespace {

// How often a lock file that its holder removed just before this process locked it is tried
// again: each round means another process took and let go of the lock meanwhile.
constexpr int kAttempts = 20;

}  // namespace

LockOutcome FileLock::TryLock(const std::string& file, std::string& reason) {
    Unlock();
    const std::string name = LockFileNameFor(file);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Read and write where this user may: a lock over NFS needs a descriptor open for
        // writing. The lock file another operator made may only be readable, which a lock
        // on this system's own disks needs no more than.
        int opened = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (opened < 0 && errno == EACCES) {
            opened = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (opened < 0 && errno == ENOENT) {
                errno = EACCES;
            }
        }
        if (opened < 0) {
            reason = std::strerror(errno);
            return LockOutcome::Failed;
        }
        if (lockFileOpened != nullptr) {
            lockFileOpened(lockFileOpenedContext);
        }
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(opened);
            if (error == EWOULDBLOCK || error == EAGAIN) {
                return LockOutcome::Busy;
            }
            reason = std::strerror(error);
            return LockOutcome::Failed;
        }
        // The holder before this process removes the lock file before it lets go. A lock on
        // a file that was removed meanwhile locks nothing: the name must still be this file.
        if (NamesTheOpenFile(name, opened)) {
            descriptor = opened;
            lockName = name;
            RemoveLeftoverOf(file);
            return LockOutcome::Locked;
        }
        ::close(opened);
    }
    reason = "its lock file " + name + " keeps being replaced";
    return LockOutcome::Failed;
}

void FileLock::Unlock() {
    if (descriptor >= 0) {
        // Removed while still locked, so that nobody can lock the name that is going away;
        // and only when the name is still this lock file.
        if (NamesTheOpenFile(lockName, descriptor)) {
            ::unlink(lockName.c_str());
        }
        ::close(descriptor);
        descriptor = -1;
    }
    lockName.clear();
}

bool FileLock::Held() const {
    return descriptor >= 0;
}

#endif

}  // namespace platform
