// The separator appended to the result directory, and the characters that end a folder's
// part of a path.
#pragma once

namespace platform {

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
// A drive's colon too: "D:Condition.ini" lies in drive D's current folder.
inline constexpr const char* kPathSeparators = "\\/:";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
#endif

}  // namespace platform
