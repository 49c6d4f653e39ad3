// The checksum the run record keeps of each result file, so that a reader can tell whether a
// file still holds the bytes its run wrote, whatever its size: zlib's CRC-32 of the file's
// bytes, as eight lower-case hex digits ("0c1f9e2a"). Only a build that keeps the record has
// it (the record needs zlib).
#pragma once

#include <string>

#if defined(PELORIN_WITH_RECORD)
// The checksum of the bytes of the file at path. False, with the system's reason, when the
// file cannot be read to its end.
bool FileChecksum(const std::string& path, std::string& checksum, std::string& reason);
#endif
