#include "platform/FileIdentity.h"

#include <filesystem>
#include <system_error>

#include "platform/SmallFile.h"

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <sys/stat.h>
#endif

namespace platform {

namespace {

// Where a file that does not exist would be created: at the end of a link that leads
// nowhere, the folders that exist as the system resolves them, the rest without "." and "..".
std::string WouldBeAt(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path linked(FollowLinks(path));
    fs::path where = fs::absolute(linked, error);
    if (error) {
        where = linked;
    }
    fs::path resolved = fs::weakly_canonical(where, error);
    if (error) {
        resolved = where.lexically_normal();
    }
    return SpelledAsCompared(resolved.lexically_normal().string());
}

}  // namespace

std::string SpelledAsCompared(const std::string& path) {
    std::string text = path;
#if defined(_WIN32)
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
#endif
    return text;
}

FileIdentity IdentifyFile(const std::string& path) {
    FileIdentity identity;
#if defined(_WIN32)
    // No access asked for: the file's information is readable even when its contents are
    // not, and a folder opens only with the backup flag.
    HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        const bool known = GetFileInformationByHandle(handle, &information) != 0;
        CloseHandle(handle);
        if (known) {
            identity.exists = true;
            identity.device = information.dwVolumeSerialNumber;
            identity.number = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                              information.nFileIndexLow;
            return identity;
        }
    }
#else
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        identity.exists = true;
        identity.device = static_cast<std::uint64_t>(status.st_dev);
        identity.number = static_cast<std::uint64_t>(status.st_ino);
        return identity;
    }
#endif
    identity.path = WouldBeAt(path);
    return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists != b.exists) {
        return false;
    }
    if (a.exists) {
        return a.device == b.device && a.number == b.number;
    }
    return a.path == b.path;
}

bool SameFile(const std::string& a, const std::string& b) {
    // One name is one file at any moment; looked at twice, a name that a save renames a new
    // file onto in between would seem to be two.
    if (a == b) {
        return true;
    }
    return SameFile(IdentifyFile(a), IdentifyFile(b));
}

#if !defined(_WIN32)
bool NamesTheOpenFile(const std::string& name, int descriptor) {
    struct stat open {};
    struct stat named {};
    return ::fstat(descriptor, &open) == 0 && ::lstat(name.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}
#endif

}  // namespace platform
