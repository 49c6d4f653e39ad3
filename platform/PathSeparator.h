// How this system writes paths: the separator appended to the result directory, the
// characters that separate a path's folders, and those after which its file name starts.
#pragma once

namespace platform {

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
inline constexpr const char* kFolderSeparators = "\\/";
// A folder ends at either slash, a drive ("C:name") at its colon.
inline constexpr const char* kFolderEnds = "\\/:";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kFolderSeparators = "/";
inline constexpr const char* kFolderEnds = "/";
#endif

}  // namespace platform
