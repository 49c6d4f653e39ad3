// Replacing a file by another one in a single step, so that a reader sees either the old
// contents or the new ones and never a half-written file.
#pragma once

#include <string>

namespace platform {

// Moves the file `from` onto the name `to`, replacing the file there when one exists.
// When `to` exists but this user may not write it (a read-only file), nothing is done. On
// Windows a file that another program holds open is tried again for up to two seconds.
// False with the system's reason on failure; `from` is then left where it was.
// (Named so as not to clash with the Windows ReplaceFile macro.)
bool ReplaceExistingFile(const std::string& from, const std::string& to, std::string& reason);

// True when a file of that name exists (whatever this user may do with it).
bool FileExists(const std::string& path);

}  // namespace platform
