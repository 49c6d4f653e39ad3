#include "platform/NewFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

#include "platform/DiskEvents.h"
#include "platform/FileIdentity.h"

namespace platform {

CreateOutcome CreateNewFile(const std::string& path, std::FILE*& file, std::string& reason) {
    file = nullptr;
#if defined(_WIN32)
    const int descriptor =
        ::_open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    // O_EXCL with O_CREAT also refuses a symbolic link of that name, wherever it leads.
    const int descriptor =
        ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
#endif
    if (descriptor < 0) {
        const bool exists = errno == EEXIST;
        reason = std::strerror(errno);
        return exists ? CreateOutcome::Exists : CreateOutcome::Failed;
    }
#if defined(_WIN32)
    // Opened without leave to delete it: while this process has it open, nobody removes it.
    file = ::_fdopen(descriptor, "wb");
#else
    // Locked before anybody else may take it for abandoned. One who found it empty and took
    // its lock first may be removing it: then it is this process's no longer, and the name
    // is tried again.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 || !NamesTheOpenFile(path, descriptor)) {
        ::close(descriptor);
        reason = "another process is removing a file of that name";
        return CreateOutcome::Exists;
    }
    file = ::fdopen(descriptor, "wb");
#endif
    if (file == nullptr) {
        reason = std::strerror(errno);
#if defined(_WIN32)
        ::_close(descriptor);
        ::_unlink(path.c_str());
#else
        ::close(descriptor);
        ::unlink(path.c_str());
#endif
        return CreateOutcome::Failed;
    }
    return CreateOutcome::Created;
}

bool RemoveAbandonedEmptyFile(const std::string& path) {
#if defined(_WIN32)
    // A file still open in the process that made it cannot be deleted.
    struct _stat64 status {};
    return ::_stat64(path.c_str(), &status) == 0 && (status.st_mode & _S_IFREG) != 0 &&
           status.st_size == 0 && ::_unlink(path.c_str()) == 0;
#else
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    // Under its lock: the process that made it is gone, and none writes to it now.
    const bool abandoned = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
                           ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                           status.st_size == 0 && NamesTheOpenFile(path, descriptor) &&
                           ::unlink(path.c_str()) == 0;
    ::close(descriptor);
    return abandoned;
#endif
}

bool SyncToDisk(std::FILE* file, std::string& reason) {
#if defined(_WIN32)
    const bool synced = std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
#else
    const bool synced = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
#endif
    if (!synced) {
        const int error = errno;
        reason = std::strerror(error);
        errno = error;
        return false;
    }
    TellDiskEvent(DiskEvent::kSynced, "");
    return true;
}

bool CutFile(std::FILE* file, std::uint64_t size, std::string& reason) {
    std::clearerr(file);
#if defined(_WIN32)
    const bool cut = ::_chsize_s(::_fileno(file), static_cast<__int64>(size)) == 0;
#else
    const bool cut = ::ftruncate(::fileno(file), static_cast<off_t>(size)) == 0;
#endif
    // The next write goes to the new end, not past it into a hole.
    if (!cut || std::fseek(file, 0, SEEK_END) != 0) {
        reason = std::strerror(errno);
        std::clearerr(file);
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path, std::string& reason) {
    if (std::remove(path.c_str()) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool IsDirectory(const std::string& path) {
#if defined(_WIN32)
    struct _stat status {};
    return ::_stat(path.c_str(), &status) == 0 && (status.st_mode & _S_IFDIR) != 0;
#else
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

}  // namespace platform
