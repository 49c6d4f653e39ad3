// Files that a run creates for itself: created only where no file of that name exists yet,
// written through the C library's streams, pushed to the disk now and then, removed again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// What CreateNewFile did.
enum class CreateOutcome {
    Created,  // the file is new, open in file
    Exists,   // something of that name is in the way: reason says what
    Failed,   // it could not be created: reason holds the system's reason
};
// Creates the file at path for binary writing, only when nothing of that name exists: an
// earlier file (or link) of that name is never opened, truncated or followed. The file is
// held while it is open (an exclusive lock on it, or on Windows its open handle), which the
// system lets go of when the process ends, killed or not. file is null unless Created.
CreateOutcome CreateNewFile(const std::string& path, std::FILE*& file, std::string& reason);
// Removes the file at path when it is empty and held by nobody: a file that CreateNewFile
// made for a process that ended before it wrote anything. True when it was removed; a
// file that holds a byte, is held, or is no plain file is left as it is.
bool RemoveAbandonedEmptyFile(const std::string& path);

// Hands what the stream has written so far to the disk itself (beyond the system's cache),
// so that it survives a power cut. False with the system's reason when the system reports a
// failure; errno is then the system's error too.
bool SyncToDisk(std::FILE* file, std::string& reason);

// Cuts the file open as the stream back to its first size bytes and goes on writing at
// its end: what a failed write left past a whole row goes. The stream's error flag is
// cleared. False with the system's reason when the file could not be cut.
bool CutFile(std::FILE* file, std::uint64_t size, std::string& reason);

// Removes the file at path; false with the system's reason when it could not be removed.
bool RemoveFile(const std::string& path, std::string& reason);

// True when path names a directory.
bool IsDirectory(const std::string& path);

}  // namespace platform
