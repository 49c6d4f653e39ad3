// The files the stand keeps, as they are found in the folders a program writes into: the
// condition files with the files beside each (its lock file, its temporary save file), the
// files a folder keeps under a fixed name (the run record), every result file that a run
// record names, every file named as a partial file, the final names those partial files
// grow into, and the inputs of the program that writes. Files are compared by what they are
// on disk, so "sub/../x.txt", an absolute path and a link to x.txt are all x.txt.
//
// A new kind of kept file is one row: in kBesideConditionFile when its name is made from the
// condition file's (as the lock file's is), in kFolderFiles when a folder keeps it under a
// fixed name (as the run record). Every writer of every program then refuses it.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "guard/RecordedWrites.h"
#include "platform/FileIdentity.h"

namespace guard {

// What a file the stand keeps is to it.
enum class Kept {
    kConditionFile,     // a condition file: the run numbering
    kBesideCondition,   // a file kept beside a condition file (a row of kBesideConditionFile)
    kFolderFile,        // a file kept under a fixed name (a row of kFolderFiles)
    kRecordedResult,    // a result file that a run record gives to a run
    kPartialFile,       // a file named as a partial file: a run's rows, running or killed
    kPartialFinalName,  // the name that a partial file there grows into
    kInput,             // an input of the program that writes
};

// A file kept beside every condition file, its name made from the condition file's.
// nameFor(c) is the condition file's name (at the end of its links) followed by suffix.
struct BesideConditionFile {
    const char* what;  // as a message names it: "the condition file's lock file"
    std::string (*nameFor)(const std::string& conditionFile);
    const char* suffix;  // ".lock"
};

// A file that a folder keeps under a fixed name.
struct FolderFile {
    const char* what;  // as a message names it: "the run record"
    const char* name;
    bool runRecord;  // its lines name the result files of runs (ReadRecordedWrites)
};

// The kinds of kept files beside each condition file and in each folder.
extern const std::vector<BesideConditionFile> kBesideConditionFile;
extern const std::vector<FolderFile> kFolderFiles;

struct KeptFile {
    Kept kind = Kept::kInput;
    std::string path;  // as the program or the record names it
    std::string what;  // as a message names it: "the run record", "a result file the report reads"
    platform::FileIdentity identity;
    RecordedWrite write;        // kRecordedResult: which run wrote it
    std::string record;         // kRecordedResult: the record that says so
    std::string conditionFile;  // kConditionFile and kBesideCondition: the condition file
};

// A record that is there but could not be read: what earlier runs wrote is not known.
struct UnreadableRecord {
    std::string path;
    std::string reason;
};

class KeptFiles {
  public:
    // The condition file of the run that writes (or another one it knows of), with the files
    // kept beside it and the folder it lies in. what names it in messages.
    void AddConditionFile(const std::string& path, const std::string& what = "the condition file");
    // A file the writing program reads: kept as it is.
    void AddInput(const std::string& path, const std::string& what);
    // Looks at the folder that path lies in, once: its fixed-name files, the result files its
    // run record names (and that record's condition files), its partial files, the condition
    // files whose lock file is there. One listing of the folder, one reading of its record.
    void LookBeside(const std::string& path);

    // Every kept file that the file at target is, by identity, and by name for a partial
    // file's name. Looks beside target first.
    std::vector<const KeptFile*> Matching(const std::string& target);

    // The names in the folder that path lies in, as its one listing found them.
    const std::vector<std::string>& NamesBeside(const std::string& path);

    // The records that could not be read, each once.
    const std::vector<UnreadableRecord>& Unreadable() const { return unreadable; }

  private:
    struct Folder {
        std::vector<std::string> names;
        bool looked = false;
    };
    Folder& FolderOf(const std::string& path, std::string& folderPath);
    void Add(KeptFile file);
    void AddConditionFileOnly(const std::string& path, const std::string& what);

    std::deque<KeptFile> files;               // a deque: what Matching returns stays where it is
    std::vector<std::string> conditionFiles;  // those added, by their paths
    std::map<std::string, Folder> folders;    // by the folder's path as the system finds it
    std::vector<UnreadableRecord> unreadable;
};

// The name of the condition file that the file named name (without its folder) would be
// kept beside, by its suffix ("C.ini" for "C.ini.lock"); empty when it has none of theirs.
std::string ConditionFileOf(const std::string& name);

// The folder that path lies in, as the program names it ("." for a bare name).
std::string FolderOf(const std::string& path);
// The part of path up to and including its last separator: what the name of a file beside
// it begins with ("" beside "Condition.ini", "sub/" beside "sub/C.ini").
std::string FolderPrefix(const std::string& path);

}  // namespace guard
