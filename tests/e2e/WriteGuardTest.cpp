// Nothing the stand has measured is written over: every way an operator (or a script) can
// point a program's output at a file the stand keeps is refused before anything is written,
// with status 2, both roles named, no run number used, and every file of the folder left as
// it was, byte for byte. Each case runs in a folder where run 1 of Condition.ini has written
// 1_1.txt and 1_2.txt, once with the run record beside them and once without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/ProgramStand.h"
#include "run_control/RunRecord.h"
#include "support/Permissions.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using e2e::Stand;
using e2e::Started;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::WriteBytes;

// Every file below folder with its bytes (a folder, a link or a special file by its kind).
std::vector<std::pair<std::string, std::string>> Contents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        const fs::file_status status = entry.symlink_status();
        std::string bytes;
        if (fs::is_symlink(status)) {
            bytes = "-> " + fs::read_symlink(entry).string();
        } else if (fs::is_regular_file(status)) {
            bytes = ReadBytes(entry.path());
        } else {
            bytes = "(kind " + std::to_string(static_cast<int>(status.type())) + ")";
        }
        contents.emplace_back(name, bytes);
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

struct Case {
    const char* what;
    std::string args;
    // What the folder gets besides run 1's files before the refused run.
    std::function<bool(const fs::path& work)> prepare;
    // Parts of standard error: the role the program meant, and what the file is to the stand.
    std::vector<std::string> said;
    bool needsRecord = false;  // only a record knows what makes this file the stand's
};

bool Nothing(const fs::path&) {
    return true;
}

#if !defined(_WIN32)
bool Fifo(const fs::path& work) {
    return ::mkfifo((work / "null").c_str(), 0600) == 0;
}
#endif

std::vector<Case> RunCases(bool record) {
    std::vector<Case> cases = {
        {"the condition file is the run record",
         "-ini pelorin-runs.jsonl -slot1 x.txt",
         Nothing,
         {"pelorin: the condition file (-ini), pelorin-runs.jsonl, is the run record, "
          "pelorin-runs.jsonl; a condition file needs a file of its own\n"}},
        {"the condition file is a result file",
         "-ini 1_1.txt -slot1 x.txt",
         Nothing,
         {record ? "pelorin: the condition file (-ini), 1_1.txt, holds the results of run 1 of "
                   "Condition.ini, ended "
                 : "pelorin: the condition file (-ini), 1_1.txt, is no condition file: it holds "
                   "neither a section header nor a key line, but other lines"}},
        {"the condition file is another condition file's lock file",
         "-ini Condition.ini.lock -slot1 x.txt",
         Nothing,
         {"pelorin: the condition file (-ini), Condition.ini.lock, is ",
          "lock file of Condition.ini", "; a condition file needs a file of its own\n"}},
        {"the condition file is a partial file",
         "-ini 1_1.txt.7.partial -slot1 x.txt",
         [](const fs::path& work) {
             WriteBytes(work / "1_1.txt.7.partial", "0\t1\t\r\n");
             return true;
         },
         {"pelorin: the condition file (-ini), 1_1.txt.7.partial, is named as a partial file of "
          "a run (<name>.<run>.partial); a condition file needs a name of its own\n"}},
        {"a result file of another condition file's run",
         "-ini B.ini -files run_slot.txt",
         Nothing,
         {"pelorin: the slot 1 file (-files), 1_1.txt, holds the results of run 1 of "
          "Condition.ini, ended ",
          "; a run of B.ini would replace them: give the run's result files other names, or "
          "write into another directory (-dir)\n"},
         true},
        {"the numbering set back while the record cannot be read",
         "-files run_slot.txt",
         [](const fs::path& work) {
             WriteBytes(work / "Condition.ini",
                        "[Current_Measurements_Parameters]\r\nRun_Number=0\r\n");
             fs::remove(work / kRunRecordName);
             fs::create_directory(work / kRunRecordName);
             return true;
         },
         {"pelorin: cannot read the run record pelorin-runs.jsonl: it is a directory, not a "
          "file; which files earlier runs wrote is not known, so the condition file (-ini), "
          "Condition.ini, is not written (a record that cannot be read is not taken as "
          "empty)\n"}},
        {"a result file that is an existing directory",
         "-slot1 adir",
         [](const fs::path& work) { return fs::create_directory(work / "adir"); },
         {"pelorin: the slot 1 file (-slot1), adir: it is a directory, not a file; a result "
          "file needs a file of its own\n"}},
        {"a result file that is the condition file of another numbering",
         "-ini B.ini -slot1 Condition.ini",
         Nothing,
         {"pelorin: the slot 1 file (-slot1), Condition.ini, is a condition file ",
          "; a result file needs a file of its own\n"}},
        {"a result file that is a condition file known by its lines alone",
         "-ini B.ini -slot1 Other.ini",
         [](const fs::path& work) {
             WriteBytes(work / "Other.ini", "; stand 2\r\n[Current_Measurements_Parameters]\r\n");
             return true;
         },
         {"pelorin: the slot 1 file (-slot1), Other.ini, is a condition file (it holds "
          "[Current_Measurements_Parameters]); a result file needs a file of its own\n"}},
    };
    // As root every file can be opened: the record whose open fails is made in the
    // unprivileged run.
    if (test_files::PermissionsStopWriting()) {
        cases.push_back({"the numbering set back while the record cannot be opened",
                         "-files run_slot.txt",
                         [](const fs::path& work) {
                             WriteBytes(work / "Condition.ini",
                                        "[Current_Measurements_Parameters]\r\nRun_Number=0\r\n");
                             fs::permissions(work / kRunRecordName, fs::perms::none);
                             return true;
                         },
                         {"pelorin: cannot read the run record pelorin-runs.jsonl: ",
                          "; which files earlier runs wrote is not known, so the condition file "
                          "(-ini), Condition.ini, is not written"},
                         true});
    }
#if !defined(_WIN32)
    cases.push_back({"a result file that is a FIFO",
                     "-slot1 null",
                     Fifo,
                     {"pelorin: the slot 1 file (-slot1), null: it is a FIFO, not a file; a "
                      "result file needs a file of its own\n"}});
    if (::geteuid() == 0) {
        cases.push_back({"a result file that is a device (as root)",
                         "-slot1 /dev/null",
                         Nothing,
                         {"pelorin: the slot 1 file (-slot1), /dev/null: it is a device, not a "
                          "file; a result file needs a file of its own\n"}});
    }
#else
    cases.push_back({"a result file that is a device",
                     "-slot1 NUL",
                     Nothing,
                     {"pelorin: the slot 1 file (-slot1), NUL: "}});
#endif
    return cases;
}

// Run 1 of Condition.ini, with or without its record afterwards.
void FirstRun(const Stand& stand, bool record) {
    const Started first = stand.Run("-files run_slot.txt -codes 0 3 1 -pulses 5");
    ASSERT_EQ(first.status, 0) << first.err;
    if (!record) {
        fs::remove(stand.Work() / kRunRecordName);
    }
}

TEST(WriteGuard, EveryWayOfPointingARunAtAKeptFileIsRefusedAndNothingChanges) {
    for (const bool record : {true, false}) {
        if (record && !RunRecordKept()) {
            continue;
        }
        for (const Case& c : RunCases(record)) {
            if (c.needsRecord && !record) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) + (record ? ", with a record" : ", without a record"));
            const Stand stand("guard");
            FirstRun(stand, record);
            ASSERT_TRUE(c.prepare(stand.Work()));
            const auto before = Contents(stand.Work());
            const Started run = stand.Run(c.args + " -codes 0 3 1 -pulses 5");
            EXPECT_EQ(run.status, 2);
            for (const std::string& part : c.said) {
                EXPECT_TRUE(Contains(run.err, part));
            }
            // Nothing written, not even a lock file, and no run number used.
            EXPECT_EQ(Contents(stand.Work()), before);
        }
    }
}

}  // namespace
