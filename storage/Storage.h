// Result containers: an ordered list of rows, each a key and 16 channel values of one slot.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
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
    AppendNumber(out, row.key, precision);
    out += '\t';
    for (const V& value : row.values) {
        AppendNumber(out, value, precision);
        out += '\t';
    }
    out += "\r\n";
}

// Formats one row as it stands in a result file, line end included.
template <typename K, typename V>
std::string FormatRow(const struct_template<K, V>& row, int precision) {
    std::string line;
    AppendRow(line, row, precision);
    return line;
}

// Writes count rows to an open file and flushes it once at the end: the text goes out in
// blocks of about 64 KiB, not a system call per row. False when a byte did not reach the
// file (a full disk shows here, at the latest at the flush); errno then says why.
template <typename K, typename V>
bool WriteRows(std::FILE* file, const struct_template<K, V>* rows, std::size_t count,
               int precision) {
    constexpr std::size_t kBlock = std::size_t{64} * 1024;
    std::string text;
    text.reserve(kBlock + 1024);
    for (std::size_t i = 0; i < count; ++i) {
        AppendRow(text, rows[i], precision);
        if (text.size() >= kBlock) {
            if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
                return false;
            }
            text.clear();
        }
    }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        return false;
    }
    return std::fflush(file) == 0;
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
