// Small text files read and saved whole, such as the condition file: read only when they are
// plain files of a bounded size, saved so that a reader sees either the old or the new whole
// contents, and saved as what they were (the same mode and group, the same place behind a
// symbolic link).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class ReadOutcome {
    Read,     // the whole file is in contents
    Missing,  // no file of that name (a symbolic link that leads nowhere included)
    Refused,  // it exists but was not read: reason says why
};

// Reads the whole file at path into contents. A file that is not a plain file (a device, a
// FIFO, a folder) or holds more than limit bytes is refused before anything is read from it,
// so that neither a device that never ends nor a FIFO without a writer can hold the run.
ReadOutcome ReadSmallFile(const std::string& path, std::size_t limit, std::string& contents,
                          std::string& reason);

// Whether path names a plain file or nothing at all (true), or something that ReadSmallFile
// refuses unread: a device, a FIFO, a directory (false, reason as ReadSmallFile gives it).
// Neither opens a FIFO nor reads anything.
bool PlainFileOrNone(const std::string& path, std::string& reason);

// The path that symbolic links at path lead to, followed link by link; path itself when it
// is no link. The end of a link that leads nowhere is where a new file would be created.
std::string FollowLinks(const std::string& path);

// The fixed name of the temporary file that a save of path writes first. Nobody but a save
// writes there; one found while the file's lock is held was left by a killed process.
std::string TemporaryNameFor(const std::string& path);

// Replaces the file at path (at the end of its symbolic links) by contents in one step. The
// new contents go in full to a temporary file that is created new (never opened through a
// name that exists, a link included), take the old file's permission bits and, where this
// user may, its owner and group, reach the disk, and then replace the old file. On failure
// the old file stays as it was, the temporary file is removed and reason says why. A file
// this user may not write stays untouched.
bool SaveSmallFile(const std::string& path, const std::string& contents, std::string& reason);

}  // namespace platform
