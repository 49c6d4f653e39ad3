#include "run_control/ResultFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/FolderNames.h"
#include "platform/NewFile.h"
#include "platform/ReplaceFile.h"
#include "storage/ResultFormat.h"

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

bool ResultFile::Close() {
    if (file == nullptr) {
        return true;
    }
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return closed;
}

bool ResultFile::IsPartialName(const std::string& name, const std::string& resultName) {
    return storage_block::IsPartialName(name, resultName);
}

void ResultFile::RemoveAbandonedPartials(const std::vector<std::string>& namesBeside) const {
    namespace fs = std::filesystem;
    const fs::path result(path);
    const std::string resultName = result.filename().string();
    for (const std::string& name : namesBeside) {
        if (IsPartialName(name, resultName)) {
            platform::RemoveAbandonedEmptyFile((result.parent_path() / name).string());
        }
    }
}

bool ResultFile::Create(int32_t run, std::string& reason) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::vector<std::string> names;
    std::string unlisted;
    platform::NamesInFolder(folder.empty() ? "." : folder, names, unlisted);
    return Create(run, names, reason);
}

bool ResultFile::Create(int32_t run, const std::vector<std::string>& namesBeside,
                        std::string& reason) {
    RemoveAbandonedPartials(namesBeside);
    for (int attempt = 0; attempt <= kFurtherNames; ++attempt) {
        const std::string name = storage_block::PartialFileName(path, run, attempt);
        const platform::CreateOutcome outcome = platform::CreateNewFile(name, file, reason);
        if (outcome == platform::CreateOutcome::Created) {
            // Without a buffer of the stream's own, a write's count is what reached the
            // file, and a cut-back leaves nothing behind to be flushed later.
            std::setvbuf(file, nullptr, _IONBF, 0);
            partialPath = name;
            lastSync = clock();
            return true;
        }
        if (outcome == platform::CreateOutcome::Failed) {
            partialPath = name;
            return false;
        }
    }
    reason = "partial files of earlier runs hold every name tried";
    return false;
}

bool ResultFile::CutBack(std::string& reason) {
    if (torn && !platform::CutFile(file, bytesWritten, reason)) {
        return false;
    }
    torn = false;
    return true;
}

bool ResultFile::AppendNew(std::string& reason) {
    if (file == nullptr) {
        return true;
    }
    if (!CutBack(reason)) {
        return false;
    }
    if (rowCount() == rowsWritten) {
        return true;
    }
    errno = 0;
    storage_block::WrittenRows written;
    const bool complete = writeRows(file, rowsWritten, written);
    rowsWritten += written.rows;
    bytesWritten += written.bytes;
    if (!complete) {
        reason = Reason("the rows were not written completely");
        torn = true;
        std::string cutReason;
        CutBack(cutReason);
        return false;
    }
    const auto now = clock();
    if (now - lastSync >= kSyncInterval) {
        lastSync = now;
        // A failed sync here is found again by the one that ends the file.
        std::string ignored;
        platform::SyncToDisk(file, ignored);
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
    const bool whole = AppendNew(reason);
    errno = 0;
    // The reason said is made from errno below, so that a failed close has one too.
    std::string syncReason;
    bool synced = whole && platform::SyncToDisk(file, syncReason);
    const int syncError = errno;
    synced = Close() && synced;
    if (!whole) {
        // A partial file without a whole row says nothing: it goes.
        if (rowsWritten == 0) {
            std::string ignored;
            platform::RemoveFile(partialPath, ignored);
        }
        return false;
    }
    if (!synced) {
        errno = syncError;
        reason = Reason("the rows did not reach the disk");
        return false;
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
