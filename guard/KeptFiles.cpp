#include "guard/KeptFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "guard/StandFileNames.h"
#include "platform/FileLock.h"
#include "platform/FolderNames.h"
#include "platform/PathSeparator.h"
#include "platform/ReplaceFile.h"
#include "platform/SmallFile.h"

namespace guard {

namespace {

namespace fs = std::filesystem;

std::string SaveFileFor(const std::string& conditionFile) {
    return platform::TemporaryNameFor(platform::FollowLinks(conditionFile));
}

std::string StateSaveFileFor(const std::string& conditionFile) {
    return platform::TemporaryNameFor(RunStatePathFor(conditionFile));
}

const char* const kPartialWhat = "named as a partial file of a run (<name>.<run>.partial)";

// A path that a record gives from the folder its run was started in, as the operator names
// it from current, the current folder: relative to it when it lies below it.
std::string Shown(const std::string& path, const fs::path& current) {
    if (current.empty()) {
        return path;
    }
    const fs::path relative = fs::path(path).lexically_normal().lexically_relative(current);
    if (relative.empty() || *relative.begin() == "..") {
        return path;
    }
    return relative.string();
}

std::string NameOf(const std::string& path) {
    return path.substr(FolderPrefix(path).size());
}

// The key a folder is known by: what it is on disk, so that two names of it are one.
std::string FolderKey(const std::string& folder) {
    const platform::FileIdentity identity = platform::IdentifyFile(folder);
    if (identity.exists) {
        return std::to_string(identity.device) + ":" + std::to_string(identity.number);
    }
    return identity.path;
}

}  // namespace

const std::vector<BesideConditionFile> kBesideConditionFile = {
    {"the condition file's lock file", &platform::LockFileNameFor, ".lock"},
    {"the condition file's temporary save file", &SaveFileFor, ".saving"},
    {"the run's state file", &RunStatePathFor, ".state.json"},
    {"the run's state file's temporary file", &StateSaveFileFor, ".state.json.saving"},
};

const std::vector<FolderFile> kFolderFiles = {
    {"the run record", kRunRecordName, true},
    {"the record of plans", kPlanRecordName, false},
};

std::string ConditionFileOf(const std::string& name) {
    // The longest suffix that fits: "C.ini.state.json.saving" is C.ini's.
    std::size_t longest = 0;
    for (const BesideConditionFile& row : kBesideConditionFile) {
        const std::size_t length = std::strlen(row.suffix);
        if (name.size() > length && length > longest &&
            name.compare(name.size() - length, length, row.suffix) == 0) {
            longest = length;
        }
    }
    return longest == 0 ? std::string() : name.substr(0, name.size() - longest);
}

std::string FolderPrefix(const std::string& path) {
    const std::size_t last = path.find_last_of(platform::kFolderEnds);
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string FolderOf(const std::string& path) {
    const std::string prefix = FolderPrefix(path);
    return prefix.empty() ? std::string(".") : prefix;
}

void KeptFiles::Add(KeptFile file) {
    file.identity = platform::IdentifyFile(file.path);
    files.push_back(std::move(file));
}

void KeptFiles::AddConditionFileOnly(const std::string& path, const std::string& what) {
    const platform::FileIdentity identity = platform::IdentifyFile(path);
    for (const std::string& known : conditionFiles) {
        if (platform::SameFile(identity, platform::IdentifyFile(known))) {
            return;
        }
    }
    conditionFiles.push_back(path);
    KeptFile condition;
    condition.kind = Kept::kConditionFile;
    condition.path = path;
    condition.what = what;
    condition.conditionFile = path;
    Add(condition);
    for (const BesideConditionFile& row : kBesideConditionFile) {
        KeptFile beside;
        beside.kind = Kept::kBesideCondition;
        beside.path = row.nameFor(path);
        beside.what = row.what;
        if (what != "the condition file") {
            beside.what += " of " + path;
        }
        beside.conditionFile = path;
        Add(beside);
    }
}

void KeptFiles::AddConditionFile(const std::string& path, const std::string& what) {
    AddConditionFileOnly(path, what);
    LookBeside(path);
}

void KeptFiles::AddInput(const std::string& path, const std::string& what) {
    KeptFile input;
    input.kind = Kept::kInput;
    input.path = path;
    input.what = what;
    Add(input);
}

KeptFiles::Folder& KeptFiles::FolderOf(const std::string& path, std::string& folderPath) {
    folderPath = guard::FolderOf(path);
    return folders[FolderKey(folderPath)];
}

const std::vector<std::string>& KeptFiles::NamesBeside(const std::string& path) {
    LookBeside(path);
    std::string folderPath;
    return FolderOf(path, folderPath).names;
}

void KeptFiles::LookBeside(const std::string& path) {
    std::string folderPath;
    Folder& folder = FolderOf(path, folderPath);
    if (folder.looked) {
        return;
    }
    folder.looked = true;
    const std::string prefix = FolderPrefix(path);
    // A folder that cannot be listed holds nothing this program can find to keep; writing
    // into it fails on its own.
    std::string unlisted;
    platform::NamesInFolder(folderPath, folder.names, unlisted);
    std::error_code error;
    const fs::path current = fs::current_path(error);

    for (const FolderFile& row : kFolderFiles) {
        KeptFile kept;
        kept.kind = Kept::kFolderFile;
        kept.path = prefix + row.name;
        kept.what = row.what;
        Add(kept);
        if (!row.runRecord) {
            continue;
        }
        RecordedRuns runs;
        std::string reason;
        if (!ReadRecordedWrites(kept.path, runs, reason)) {
            unreadable.push_back({kept.path, reason});
            continue;
        }
        for (const std::string& condition : runs.conditionFiles) {
            AddConditionFileOnly(Shown(condition, current), "a condition file of " + kept.path);
        }
        for (const RecordedWrite& write : runs.writes) {
            KeptFile result;
            result.kind = Kept::kRecordedResult;
            result.path = Shown(write.path, current);
            result.identity = platform::IdentifyFile(write.path);
            // A file that is no longer there keeps nothing.
            if (!result.identity.exists) {
                continue;
            }
            result.what =
                "the results of run " + std::to_string(write.run) + " of " + write.conditionName;
            result.write = write;
            result.record = kept.path;
            files.push_back(std::move(result));
        }
    }

    for (const std::string& name : folder.names) {
        const std::string finalName = ResultNameOfPartial(name);
        if (!finalName.empty()) {
            KeptFile partial;
            partial.kind = Kept::kPartialFile;
            partial.path = prefix + name;
            partial.what = kPartialWhat;
            Add(partial);
            KeptFile grows;
            grows.kind = Kept::kPartialFinalName;
            grows.path = prefix + finalName;
            grows.what = "the result file that " + partial.path + " grows into";
            Add(grows);
        }
        // A lock file beside a file: a run is measuring with that condition file now (or
        // was killed measuring with it); so for every file kept beside a condition file.
        const std::string condition = ConditionFileOf(name);
        if (!condition.empty() && platform::FileExists(prefix + condition)) {
            std::string what = "a condition file (";
            what += prefix;
            what += name;
            what += " is kept beside it)";
            AddConditionFileOnly(prefix + condition, what);
        }
    }
}

std::vector<const KeptFile*> KeptFiles::Matching(const std::string& target) {
    LookBeside(target);
    platform::FileIdentity identity = platform::IdentifyFile(target);
    std::vector<const KeptFile*> found;
    bool partial = false;
    for (KeptFile& file : files) {
        // What a name stands for now: a file that was not there when it was found may be
        // now (the run's own lock file), and a save of a condition file renames its
        // temporary file onto it. Result files that records name stay what they are.
        if (file.kind != Kept::kRecordedResult) {
            file.identity = platform::IdentifyFile(file.path);
        }
        if (platform::SameFile(identity, file.identity) && file.kind != Kept::kRecordedResult &&
            identity.exists) {
            // A save by another run renames its new file onto the target and frees the old
            // file's number, which the next file made (that run's state file) may take: the
            // match holds only if the target is still the file it was.
            const platform::FileIdentity again = platform::IdentifyFile(target);
            if (!platform::SameFile(again, identity)) {
                identity = again;
                file.identity = platform::IdentifyFile(file.path);
            }
        }
        if (platform::SameFile(identity, file.identity)) {
            found.push_back(&file);
            partial = partial || file.kind == Kept::kPartialFile;
        }
    }
    if (!partial && IsPartialName(NameOf(target))) {
        KeptFile named;
        named.kind = Kept::kPartialFile;
        named.path = target;
        named.what = kPartialWhat;
        named.identity = identity;
        files.push_back(std::move(named));
        found.push_back(&files.back());
    }
    return found;
}

}  // namespace guard
