// Result containers: an ordered list of rows, each a key and 16 channel values of one slot.
#pragma once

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

// Formats one row as it stands in a result file, line end included.
template <typename K, typename V>
std::string FormatRow(const struct_template<K, V>& row, int precision) {
    std::string line;
    AppendNumber(line, row.key, precision);
    line += '\t';
    for (const V& value : row.values) {
        AppendNumber(line, value, precision);
        line += '\t';
    }
    line += "\r\n";
    return line;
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
    bool complete = true;
    for (const auto& each : rows) {
        const std::string line = FormatRow(each, precision);
        // Each line reaches the file as soon as it is complete.
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
            std::fflush(file) != 0) {
            complete = false;
            break;
        }
    }
    if (std::fclose(file) != 0) {
        complete = false;
    }
    return complete;
}

}  // namespace storage_block
