// Which file a path names, so that two names of one file are found to be one: "a/../x",
// an absolute path, a symbolic link and a hard link all lead to the same file.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A file as the system knows it. A file that exists is its device and file number (on
// Windows the volume's serial number and the file index); one that does not exist yet is
// the absolute path it would be created at, its existing folders resolved as the system
// resolves them (links followed) and the rest normalised ("." and ".." taken out; on
// Windows letter case and the kind of slash do not count).
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    std::string path;  // only when the file does not exist
};

// path as the system compares the names of files: on Windows, where letter case and the
// kind of slash make no difference, with every '/' as '\\' and its letters in lower case;
// elsewhere as it is.
std::string SpelledAsCompared(const std::string& path);

// The identity of the file at path, links followed.
FileIdentity IdentifyFile(const std::string& path);

// Whether the two identities are one file.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// Whether the two paths name one file.
bool SameFile(const std::string& a, const std::string& b);

#if !defined(_WIN32)
// Whether name (not followed, if it is a link) still stands for the file open as
// descriptor: another process has not removed or replaced it since it was opened.
bool NamesTheOpenFile(const std::string& name, int descriptor);
#endif

}  // namespace platform
