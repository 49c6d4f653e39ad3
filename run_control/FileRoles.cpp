#include "run_control/FileRoles.h"

#include "platform/FileIdentity.h"
#include "platform/PathSeparator.h"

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

std::string Named(const PlannedFile& file) {
    return "the " + file.role + " (" + file.option + ")";
}

}  // namespace

bool FilesHaveOneRoleEach(const std::vector<PlannedFile>& files, guard::WriteGuard& guard,
                          const std::string& conditionFile, std::ostream& err) {
    bool apart = true;
    std::vector<platform::FileIdentity> identities;
    identities.reserve(files.size());
    for (const PlannedFile& file : files) {
        identities.push_back(platform::IdentifyFile(file.path));
    }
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
        // Nothing the stand keeps, by any name; no earlier file that is no plain file.
        guard::Write write;
        write.writer = guard::Writer::kResultFile;
        write.path = files[i].path;
        write.role = Named(files[i]);
        write.conditionFile = conditionFile;
        std::string message;
        const bool clash = !guard.Allows(write, message);
        if (clash) {
            err << "pelorin: " << message << "\n";
        }
        apart = apart && !clash;
    }
    return apart;
}
