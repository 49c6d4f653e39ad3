// Result containers: an ordered list of rows, each a key and 16 channel values of one slot.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "storage/ResultFormat.h"

namespace storage_block {

template <typename K, typename V>
struct struct_template {
    K key{};
    V values[16]{};
};

template <typename K, typename V>
class Storage {
  public:
    Storage() = default;

    // Copies the key and the 16 values into a new last row.
    void Append(const K& key, const V* values) {
        row.key = key;
        for (int i = 0; i < 16; ++i) {
            row.values[i] = values[i];
        }
        rows.push_back(row);
    }

    // Removes every row; the container stays usable.
    void Clear() { rows.clear(); }

    // Writes the rows as a TAB-separated text file, one CR LF line per row. Nothing is
    // touched for an empty path or a container without rows. False when nothing was written
    // or when a row did not reach the file.
    bool Write(const char* path) const;

    int precision = 2;
    std::string name;
    struct_template<K, V> row;
    std::vector<struct_template<K, V>> rows;
};

// Appends one row as it stands in a result file, line end included.
template <typename K, typename V>
void AppendRow(std::string& out, const struct_template<K, V>& row, int precision) {
    static_assert(1 + std::extent_v<decltype(struct_template<K, V>::values)> == kResultFields,
                  "a row is the key and the channel values of one slot");
    AppendNumber(out, row.key, precision);
    out += kFieldEnd;
    for (const V& value : row.values) {
        AppendNumber(out, value, precision);
        out += kFieldEnd;
    }
    out += kLineEnd;
}

// Formats one row as it stands in a result file, line end included.
template <typename K, typename V>
std::string FormatRow(const struct_template<K, V>& row, int precision) {
    std::string line;
    AppendRow(line, row, precision);
    return line;
}

// What a write of rows got into the file: the rows whose every byte reached it, and the
// bytes of those rows. A row cut short is not counted.
struct WrittenRows {
    std::size_t rows = 0;
    std::size_t bytes = 0;
};

// Writes count rows to an open file and flushes it once at the end: the text goes out in
// blocks of about 64 KiB, not a system call per row. False when a byte did not reach the
// file (a full disk shows here, at the latest at the flush); errno then says why, and
// written says how far the whole rows got, as far as the stream's count tells (exactly
// for a stream without a buffer of its own).
template <typename K, typename V>
bool WriteRows(std::FILE* file, const struct_template<K, V>* rows, std::size_t count, int precision,
               WrittenRows& written) {
    constexpr std::size_t kBlock = std::size_t{64} * 1024;
    written = WrittenRows{};
    std::string text;
    text.reserve(kBlock + 1024);
    // Where each row of the block ends in text.
    std::vector<std::size_t> ends;
    std::size_t i = 0;
    while (i < count) {
        text.clear();
        ends.clear();
        while (i < count && text.size() < kBlock) {
            AppendRow(text, rows[i], precision);
            ends.push_back(text.size());
            ++i;
        }
        const std::size_t put = std::fwrite(text.data(), 1, text.size(), file);
        if (put != text.size()) {
            std::size_t whole = 0;
            for (const std::size_t end : ends) {
                if (end > put) {
                    break;
                }
                ++written.rows;
                whole = end;
            }
            written.bytes += whole;
            return false;
        }
        written.rows += ends.size();
        written.bytes += text.size();
    }
    return std::fflush(file) == 0;
}

// As above, for a caller that needs no count.
template <typename K, typename V>
bool WriteRows(std::FILE* file, const struct_template<K, V>* rows, std::size_t count,
               int precision) {
    WrittenRows written;
    return WriteRows(file, rows, count, precision, written);
}

template <typename K, typename V>
bool Storage<K, V>::Write(const char* path) const {
    if (path == nullptr || path[0] == '\0' || rows.empty()) {
        return false;
    }
    // Binary mode: the CR LF line ends are written as they are on every system.
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool complete = WriteRows(file, rows.data(), rows.size(), precision);
    if (std::fclose(file) != 0) {
        complete = false;
    }
    return complete;
}

}  // namespace storage_block
