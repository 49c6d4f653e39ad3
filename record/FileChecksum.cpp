/*
 * Runs a file through zlib's CRC-32 block by block, so memory use does not grow with the file; the
 * checksum is set only on success and the reason only on failure.
 */
#include "record/FileChecksum.h"

#if defined(PELORIN_WITH_RECORD)

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <zlib.h>

bool FileChecksum(const std::string& path, std::string& checksum, std::string& reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::strerror(errno);
        return false;
    }
    // zlib takes at most a uInt's worth at once; a block of 64 KiB keeps every call small.
    std::vector<char> block(1 << 16);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        // The last read usually comes up short and ends the loop, yet its bytes still count:
        // gcount tells how many arrived.
        if (got > 0) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(got));
        }
    }
    if (in.bad()) {
        reason = "the file could not be read to its end";
        return false;
    }
    // Eight digits and the terminating null; %08lx pads a small value with zeros.
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc & 0xFFFFFFFFUL));
    checksum = text;
    return true;
}

#endif
