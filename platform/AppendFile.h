// Adding bytes to the end of a file in one system call, so that what another program appends
// to the same file meanwhile never lands inside them.
#pragma once

#include <string>

namespace platform {

// Appends bytes to the file at path, creating the file when there is none. The file is opened
// for appending only (O_APPEND; on Windows FILE_APPEND_DATA), so the bytes go to its end
// whatever its size. False with the system's reason when the file cannot be opened or not
// all the bytes were written.
bool AppendToFile(const std::string& path, const std::string& bytes, std::string& reason);

}  // namespace platform
