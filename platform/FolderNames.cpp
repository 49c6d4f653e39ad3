#include "platform/FolderNames.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include "platform/WindowsApi.h"
#else
#include <dirent.h>
#endif

namespace platform {

bool NamesInFolder(const std::string& folder, std::vector<std::string>& names,
                   std::string& reason) {
    names.clear();
#if defined(_WIN32)
    WIN32_FIND_DATAA found{};
    const std::string pattern = (folder.empty() ? std::string(".") : folder) + "\\*";
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return true;
        }
        reason = WindowsErrorText(error);
        return false;
    }
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileA(search, &found) != 0);
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        reason = WindowsErrorText(error);
        return false;
    }
    return true;
#else
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            names.emplace_back(name);
        }
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) {
        reason = std::strerror(error);
        return false;
    }
    return true;
#endif
}

}  // namespace platform
