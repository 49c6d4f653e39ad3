#include "run_control/FileRoles.h"

#include <filesystem>

#include "platform/FileIdentity.h"
#include "platform/FileLock.h"
#include "platform/PathSeparator.h"
#include "platform/SmallFile.h"
#include "run_control/ResultFile.h"
#include "run_control/RunRecord.h"
#include "run_control/RunState.h"

namespace {

// A path as the system finds the file: "a/./b" and "a/b" are one file, and on Windows
// letter case and the kind of slash make no difference.
std::string SameFileKey(const std::string& path) {
    std::string key = platform::SpelledAsCompared(path);
    const char s = platform::kPathSeparator;
    const std::string here = {s, '.', s};  // a/./b is a/b
    const std::string start = {'.', s};    // ./a is a
    const std::string twice = {s, s};      // a//b is a/b
    for (std::size_t at; (at = key.find(here)) != std::string::npos;) {
        key.erase(at, 2);
    }
    while (key.size() > 2 && key.compare(0, 2, start) == 0) {
        key.erase(0, 2);
    }
    for (std::size_t at; (at = key.find(twice, 1)) != std::string::npos;) {
        key.erase(at, 1);
    }
    return key;
}

// A file the bookkeeping of the condition file keeps, by what it is called in a message.
struct KeptFile {
    const char* what;
    std::string path;
};

std::vector<KeptFile> BookkeepingFiles(const std::string& conditionFile) {
    return {
        {"the condition file", conditionFile},
        {"the condition file's lock file", platform::LockFileNameFor(conditionFile)},
        {"the condition file's temporary save file",
         platform::TemporaryNameFor(platform::FollowLinks(conditionFile))},
        {"the run record", RunRecordPath(conditionFile)},
        {"the run's state file", RunStatePath(conditionFile)},
        {"the run's state file's temporary file",
         platform::TemporaryNameFor(RunStatePath(conditionFile))},
    };
}

std::string Named(const PlannedFile& file) {
    return "the " + file.role + " (" + file.option + ")";
}

}  // namespace

bool FilesHaveOneRoleEach(const std::vector<PlannedFile>& files, const std::string& conditionFile,
                          std::ostream& err) {
    bool apart = true;
    std::vector<platform::FileIdentity> identities;
    identities.reserve(files.size());
    for (const PlannedFile& file : files) {
        identities.push_back(platform::IdentifyFile(file.path));
    }
    const std::vector<KeptFile> kept = BookkeepingFiles(conditionFile);
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (!platform::SameFile(identities[i], identities[j])) {
                continue;
            }
            if (SameFileKey(files[i].path) == SameFileKey(files[j].path)) {
                err << "pelorin: " << Named(files[j]) << " and " << Named(files[i]) << " are both "
                    << files[i].path << "; each result file of a run needs a name of its own\n";
            } else {
                err << "pelorin: " << Named(files[j]) << ", " << files[j].path << ", and "
                    << Named(files[i]) << ", " << files[i].path
                    << ", are one file; each result file of a run needs a file of its own\n";
            }
            apart = false;
        }
        const std::string name = std::filesystem::path(files[i].path).filename().string();
        bool clash = false;
        for (const KeptFile& other : kept) {
            if (!clash && platform::SameFile(identities[i], platform::IdentifyFile(other.path))) {
                err << "pelorin: " << Named(files[i]) << ", " << files[i].path << ", is "
                    << other.what << ", " << other.path
                    << "; a result file needs a file of its own\n";
                clash = true;
            }
        }
        if (!clash && ResultFile::IsPartialName(name)) {
            err << "pelorin: " << Named(files[i]) << ", " << files[i].path
                << ", is named as a partial file of a run (<name>.<run>.partial); a result "
                   "file needs a name of its own\n";
            clash = true;
        }
        apart = apart && !clash;
    }
    return apart;
}
