// A result file as the program writes it (storage/ResultFormat.h), read back: one row per
// line, the key and the 16 channel values of one slot, each field followed by a TAB, lines
// ending in CR LF.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "storage/ResultFormat.h"

namespace report {

// What the fields of a file hold, as far as their text shows it (storage/ResultFormat.h).
using Content = storage_block::ResultContent;

struct ResultRow {
    double key = 0;
    std::array<double, 16> values{};
};

struct ResultFile {
    std::string path;
    Content content = Content::kCounts;
    std::vector<ResultRow> rows;  // in the order of the file's lines
    // The bytes after the last line end: a row cut short (a run killed while writing it, the
    // system stopping the write at a page), left out. 0 when the file ends with a line end.
    std::size_t tornTail = 0;
};

// The largest result file read, in bytes (64 MiB: some 300,000 rows, far beyond any scan of
// the stand); a larger one is refused unread.
constexpr std::size_t kLargestResultFile = std::size_t{64} << 20;

// Reads path into file. False, with reason saying what is wrong and where (line and field),
// when the file cannot be read, is empty, holds no whole row or is not a result file. A last
// line without its line end is a row cut short: the whole rows before it are read and its
// bytes counted in tornTail. Only a plain file of at
// most kLargestResultFile bytes is read: a device, a FIFO, a folder or a larger file is
// refused before anything is read from it. A line may also end in a
// bare LF (a file that passed through a tool that changed its line ends).
bool ReadResultFile(const std::string& path, ResultFile& file, std::string& reason);

// The same for text already in memory; name is used in the reason only.
bool ParseResultText(const std::string& text, const std::string& name, ResultFile& file,
                     std::string& reason);

}  // namespace report
