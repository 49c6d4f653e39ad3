// One result file of a run as it grows. Before the first pulse it is created as a partial
// file beside its final name; the rows of each stored point are appended to it with one
// flush; when the run ends the partial file replaces the final file in one step, so the
// file an earlier run left under that name stays whole until then. After a crash or a kill
// the partial file holds every point stored before it. It holds whole rows only: a write
// that fails (a full disk) is cut back to the last whole row, and the rows that did not
// get in are tried again with the next point and at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "storage/Storage.h"

class ResultFile {
  public:
    // The file at path will hold the rows of storage, which must outlive this object.
    template <typename K, typename V>
    ResultFile(std::string path, const storage_block::Storage<K, V>& storage)
        : path(std::move(path)),
          rowCount([&storage] { return storage.rows.size(); }),
          writeRows(
              [&storage](std::FILE* file, std::size_t from, storage_block::WrittenRows& written) {
                  return storage_block::WriteRows(file, storage.rows.data() + from,
                                                  storage.rows.size() - from, storage.precision,
                                                  written);
              }) {}
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Creates the partial file "<path>.<run>.partial", or with a further number when a file
    // of that name is there already: a partial file that an earlier run left with rows in it
    // is never touched. Empty partial files of this name whose runs have ended (killed
    // before their first point) are removed first. False with the reason when none could be
    // created.
    bool Create(int32_t run, std::string& reason);
    // Create, with the names in the result file's folder as one listing of it found them,
    // so that a run with many files in one folder lists it once.
    bool Create(int32_t run, const std::vector<std::string>& namesBeside, std::string& reason);
    // Appends the rows not yet in the file (those stored since the last call, and those a
    // failed write left out), flushed once, and now and then hands them to the disk
    // itself. False with the reason when some did not reach the file: the file is cut back
    // to its last whole row and the rest stay in the container for the next call.
    bool AppendNew(std::string& reason);
    // Appends what is missing and puts the partial file in the final file's place. Without
    // any row the partial file is removed and the final name is left as it was. False with
    // the reason when the final file could not be written: the partial file then keeps the
    // RowsInFile() rows that reached it (and is removed when that is none).
    bool Finish(std::string& reason);
    // Closes and removes the partial file: the run is not going to measure.
    void Discard();

    // The clock that times the syncs to the disk (steady_clock::now unless a test sets one).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(Clock clockToUse) { clock = std::move(clockToUse); }

    const std::string& Path() const { return path; }
    // The rows the file is to hold.
    std::size_t Rows() const { return rowCount(); }
    // The whole rows in the partial file now.
    std::size_t RowsInFile() const { return rowsWritten; }
    const std::string& PartialPath() const { return partialPath; }

    // Whether name (without its folder) is what Create names a partial file of some result
    // file: "<name>.<run>.partial" or "<name>.<run>-<n>.partial". Of resultName in
    // particular when that is not empty.
    static bool IsPartialName(const std::string& name, const std::string& resultName = "");

  private:
    // False when the system reported a failure on closing.
    bool Close();
    // Removes the empty partial files of this result file (among the names in its folder)
    // that nobody holds.
    void RemoveAbandonedPartials(const std::vector<std::string>& namesBeside) const;
    // Cuts the file back to its whole rows; false with the reason when it could not be cut.
    bool CutBack(std::string& reason);

    std::string path;
    std::string partialPath;
    std::function<std::size_t()> rowCount;
    std::function<bool(std::FILE*, std::size_t, storage_block::WrittenRows&)> writeRows;
    std::FILE* file = nullptr;
    std::size_t rowsWritten = 0;
    std::uint64_t bytesWritten = 0;  // the bytes of those rows
    bool torn = false;               // a failed write may have left part of a row past them
    std::chrono::steady_clock::time_point lastSync{};
    Clock clock = std::chrono::steady_clock::now;
};
