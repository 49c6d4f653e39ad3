// One result file of a run as it grows. Before the first pulse it is created as a partial
// file beside its final name; the rows of each stored point are appended to it with one
// flush; when the run ends the partial file replaces the final file in one step, so the
// file an earlier run left under that name stays whole until then. After a crash or a kill
// the partial file holds every point stored before it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "storage/Storage.h"

class ResultFile {
  public:
    // The file at path will hold the rows of storage, which must outlive this object.
    template <typename K, typename V>
    ResultFile(std::string path, const storage_block::Storage<K, V>& storage)
        : path(std::move(path)),
          rowCount([&storage] { return storage.rows.size(); }),
          writeRows([&storage](std::FILE* file, std::size_t from) {
              return storage_block::WriteRows(file, storage.rows.data() + from,
                                              storage.rows.size() - from, storage.precision);
          }),
          writeWhole([&storage](const std::string& to) { return storage.Write(to.c_str()); }) {}
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Creates the partial file "<path>.<run>.partial", or with a further number when a file
    // of that name is there already: a partial file that an earlier run left is never
    // touched. False with the reason when none could be created.
    bool Create(int32_t run, std::string& reason);
    // Appends the rows stored since the last call, flushed once, and now and then hands
    // them to the disk itself. False with the reason when they did not reach the file; the
    // rows stay in the container and the whole file is written again by Finish.
    bool AppendNew(std::string& reason);
    // Closes the partial file and puts it in the final file's place. Without any row the
    // partial file is removed and the final name is left as it was. False with the reason
    // when the final file could not be written; the partial file then keeps the rows.
    bool Finish(std::string& reason);
    // Closes and removes the partial file: the run is not going to measure.
    void Discard();

    const std::string& Path() const { return path; }
    // The rows the file is to hold.
    std::size_t Rows() const { return rowCount(); }
    const std::string& PartialPath() const { return partialPath; }

  private:
    void Close();

    std::string path;
    std::string partialPath;
    std::function<std::size_t()> rowCount;
    std::function<bool(std::FILE*, std::size_t)> writeRows;
    std::function<bool(const std::string&)> writeWhole;
    std::FILE* file = nullptr;
    std::size_t rowsWritten = 0;
    bool broken = false;  // a write to the partial file failed
    std::chrono::steady_clock::time_point lastSync{};
};
