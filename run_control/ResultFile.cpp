#include "run_control/ResultFile.h"

#include <cerrno>
#include <cstring>

#include "platform/NewFile.h"
#include "platform/ReplaceFile.h"

namespace {

// The rows reach the disk itself at most this long after they were stored, so a power cut
// costs at most the points of the last second; the flush after every point already keeps
// them from a crash or a kill.
constexpr std::chrono::seconds kSyncInterval(1);

// Partial names tried after the first one, when earlier runs left files under them.
constexpr int kFurtherNames = 99;

std::string Reason(const char* fallback) {
    return errno != 0 ? std::strerror(errno) : fallback;
}

}  // namespace

ResultFile::~ResultFile() {
    Close();
}

void ResultFile::Close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

bool ResultFile::Create(int32_t run, std::string& reason) {
    const std::string stem = path + "." + std::to_string(run);
    for (int attempt = 0; attempt <= kFurtherNames; ++attempt) {
        const std::string name =
            stem + (attempt == 0 ? std::string() : "-" + std::to_string(attempt)) + ".partial";
        bool exists = false;
        file = platform::CreateNewFile(name, exists, reason);
        if (file != nullptr) {
            partialPath = name;
            lastSync = std::chrono::steady_clock::now();
            return true;
        }
        if (!exists) {
            partialPath = name;
            return false;
        }
    }
    reason = "partial files of earlier runs hold every name tried";
    return false;
}

bool ResultFile::AppendNew(std::string& reason) {
    const std::size_t rows = rowCount();
    if (broken || file == nullptr || rows == rowsWritten) {
        return true;
    }
    errno = 0;
    if (!writeRows(file, rowsWritten)) {
        reason = Reason("the rows were not written completely");
        broken = true;
        return false;
    }
    rowsWritten = rows;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSync >= kSyncInterval) {
        lastSync = now;
        platform::SyncToDisk(file);
    }
    return true;
}

bool ResultFile::Finish(std::string& reason) {
    if (file == nullptr) {
        return true;
    }
    if (rowCount() == 0) {
        Close();
        std::string ignored;
        platform::RemoveFile(partialPath, ignored);
        return true;
    }
    std::string appendReason;
    AppendNew(appendReason);
    errno = 0;
    bool complete = !broken && platform::SyncToDisk(file);
    if (std::fclose(file) != 0) {
        complete = false;
    }
    file = nullptr;
    if (!complete) {
        // A write failed on the way: the rows are all in the container, so the partial file
        // is written once more, whole.
        errno = 0;
        if (!writeWhole(partialPath)) {
            reason = Reason("the file was not written completely");
            return false;
        }
    }
    return platform::ReplaceExistingFile(partialPath, path, reason);
}

void ResultFile::Discard() {
    if (file == nullptr) {
        return;
    }
    Close();
    std::string ignored;
    platform::RemoveFile(partialPath, ignored);
}
