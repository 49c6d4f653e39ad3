// One file, one role, and earlier results stay: a run whose result files would be one
// file, would be one of the condition file's own files, or would replace what an earlier
// run of the numbering wrote is refused before it measures, naming both, and the folder
// is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/ProgramStand.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using e2e::Stand;
using e2e::Started;
using test_files::Contains;
using test_files::Contents;
using test_files::ReadBytes;
using test_files::ReadResultRows;
using test_files::WriteBytes;

// What the program puts between -dir and a name.
const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));

const std::string kCondition =
    "[Current_Measurements_Parameters]\r\nRun_Number=4\r\nMeasurement_Done=1\r\n";

TEST(FileRoles, ResultFilesThatAreOneFileOrTheBookkeepingsAreRefused) {
    struct Case {
        const char* what;
        std::string args;
        std::string message;
    };
    const Stand stand("roles");
    const fs::path work = stand.Work();
    fs::create_directory(work / "sub");
    WriteBytes(work / "Condition.ini", kCondition);
    WriteBytes(work / "x.txt", "earlier\r\n");
    WriteBytes(work / "pelorin-runs.jsonl", "");
    std::error_code error;
    fs::create_hard_link(work / "x.txt", work / "hard.txt", error);
    fs::create_symlink("x.txt", work / "soft.txt", error);
    const bool links = !error;
    std::vector<Case> cases = {
        {"through a folder and back", "-slot1 x.txt -slot2 sub/../x.txt",
         "pelorin: the slot 1 file (-slot1), x.txt, and the slot 2 file (-slot2), sub/../x.txt, "
         "are one file; each result file of a run needs a file of its own\n"},
        {"not there yet, through a folder and back", "-slot1 new.txt -slot2 sub/../new.txt",
         "pelorin: the slot 1 file (-slot1), new.txt, and the slot 2 file (-slot2), "
         "sub/../new.txt, are one file"},
        {"an absolute path", "-slot1 x.txt -slot2 " + fs::absolute(work / "x.txt").string(),
         "pelorin: the slot 1 file (-slot1), x.txt, and the slot 2 file (-slot2), " +
             fs::absolute(work / "x.txt").string() + ", are one file"},
        {"an additional file in a folder of -dir",
         "-dir sub -measurement TimeVsDac -slot1 m.txt "
         "-slot2 n.txt -add1 ../sub/m.txt -add2 r.txt",
         "pelorin: the slot 1 file (-slot1), sub" + kSeparator +
             "m.txt, and the additional slot 1 file (-add1), sub" + kSeparator +
             "../sub/m.txt, are one file"},
        {"the condition file", "-slot1 a.txt -slot2 Condition.ini",
         "pelorin: the slot 2 file (-slot2), Condition.ini, is the condition file, Condition.ini; "
         "a result file needs a file of its own\n"},
        {"the condition file by another name", "-slot1 sub/../Condition.ini -slot2 b.txt",
         "pelorin: the slot 1 file (-slot1), sub/../Condition.ini, is the condition file, "
         "Condition.ini;"},
        {"the lock file", "-slot1 Condition.ini.lock -slot2 b.txt",
         "pelorin: the slot 1 file (-slot1), Condition.ini.lock, is the condition file's lock "
         "file, Condition.ini.lock;"},
        {"the temporary save file", "-slot1 a.txt -slot2 Condition.ini.saving",
         "pelorin: the slot 2 file (-slot2), Condition.ini.saving, is the condition file's "
         "temporary save file, Condition.ini.saving;"},
        {"the run record", "-slot1 pelorin-runs.jsonl -slot2 b.txt",
         "pelorin: the slot 1 file (-slot1), pelorin-runs.jsonl, is the run record, "
         "pelorin-runs.jsonl;"},
        {"the run record of a condition file elsewhere",
         "-ini sub/C.ini -slot1 sub/pelorin-runs.jsonl -slot2 b.txt",
         "pelorin: the slot 1 file (-slot1), sub/pelorin-runs.jsonl, is the run record, "
         "sub/pelorin-runs.jsonl;"},
        {"a partial file", "-slot1 a.txt -slot2 a.txt.5.partial",
         "pelorin: the slot 2 file (-slot2), a.txt.5.partial, is named as a partial file of a run "
         "(<name>.<run>.partial); a result file needs a name of its own\n"},
    };
    if (links) {
        cases.push_back({"a hard link", "-slot1 x.txt -slot2 hard.txt",
                         "pelorin: the slot 1 file (-slot1), x.txt, and the slot 2 file (-slot2), "
                         "hard.txt, are one file"});
        cases.push_back(
            {"a symbolic link", "-slot1 soft.txt -slot2 x.txt",
             "pelorin: the slot 1 file (-slot1), soft.txt, and the slot 2 file (-slot2), "
             "x.txt, are one file"});
        cases.push_back({"a symbolic link to the condition file", "-slot1 cond.txt -slot2 b.txt",
                         "pelorin: the slot 1 file (-slot1), cond.txt, is the condition file, "
                         "Condition.ini;"});
        fs::create_symlink("Condition.ini", work / "cond.txt");
    }
    const auto before = Contents(work);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Started run = stand.Run(c.args + " -codes 0 3 1 -pulses 5");
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_EQ(Contents(work), before);
    }
}

// A symbolic link planted as the lock file is not followed: the run is refused, and the
// file it leads to stays as it was.
TEST(FileRoles, ALinkPlantedAsTheLockFileIsRefusedAndItsTargetUntouched) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need rights a test does not have here";
#else
    const Stand stand("locklink");
    const fs::path work = stand.Work();
    WriteBytes(work / "Condition.ini", kCondition);
    WriteBytes(work / "precious.txt", "keep me\r\n");
    fs::create_symlink("precious.txt", work / "Condition.ini.lock");
    const auto before = Contents(work);
    const Started run = stand.Run("-slot1 a.txt -codes 0 3 1 -pulses 5");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "pelorin: cannot lock the condition file Condition.ini: "))
        << run.err;
    EXPECT_EQ(Contents(work), before);
    EXPECT_EQ(ReadBytes(work / "precious.txt"), "keep me\r\n");
#endif
}

// The run record tells which run wrote a result file: a run of the same condition file with
// that number or a higher one. Such a file is not replaced (the numbering started again, or
// Run_Number was set back); a file the record does not name is.
TEST(FileRoles, AResultFileThatTheRecordGivesToAnEarlierRunStays) {
    if (!RunRecordKept()) {
        GTEST_SKIP() << "this build keeps no run record";
    }
    const Stand stand("earlier");
    const fs::path work = stand.Work();
    const Started first = stand.Run("-files run_slot.txt -codes 0 3 1 -pulses 5");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string earlier = ReadBytes(work / "1_1.txt");
    const std::string record = ReadBytes(work / "pelorin-runs.jsonl");
    std::smatch end;
    ASSERT_TRUE(std::regex_search(record, end, std::regex("\"end\":\"([^\"]+)\"")));

    // The numbering starts again: run 1 once more.
    fs::remove(work / "Condition.ini");
    const auto before = Contents(work);
    const Started again = stand.Run("-files run_slot.txt -codes 0 3 1 -pulses 5");
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err,
              "pelorin: the slot 1 file (-files) 1_1.txt holds the results of run 1 of "
              "Condition.ini, ended " +
                  end[1].str() +
                  " (by pelorin-runs.jsonl); run 1 would replace them: set Run_Number in "
                  "Condition.ini to at least 1, or write into another directory (-dir)\n"
                  "pelorin: the slot 2 file (-files) 1_2.txt holds the results of run 1 of "
                  "Condition.ini, ended " +
                  end[1].str() +
                  " (by pelorin-runs.jsonl); run 1 would replace them: set Run_Number in "
                  "Condition.ini to at least 1, or write into another directory (-dir)\n");
    EXPECT_EQ(Contents(work), before);

    // As the message says: the numbering goes on from the earlier run.
    WriteBytes(work / "Condition.ini", "[Current_Measurements_Parameters]\r\nRun_Number=1\r\n");
    const Started goesOn = stand.Run("-files run_slot.txt -codes 0 3 1 -pulses 5");
    EXPECT_EQ(goesOn.status, 0) << goesOn.err;
    EXPECT_EQ(ReadBytes(work / "1_1.txt"), earlier);
    EXPECT_EQ(ReadResultRows(work / "2_1.txt").size(), 4U);

    // A file the record does not name is replaced as before.
    WriteBytes(work / "mine.txt", "by hand\r\n");
    const Started unnamed = stand.Run("-slot1 mine.txt -codes 0 3 1 -pulses 5");
    EXPECT_EQ(unnamed.status, 0) << unnamed.err;
    EXPECT_EQ(ReadResultRows(work / "mine.txt").size(), 4U);
}

// Without a record nothing is known of earlier runs: the run replaces the file as it always
// did.
TEST(FileRoles, WithoutARecordTheRunGoesOn) {
    const Stand stand("norecord");
    const fs::path work = stand.Work();
    WriteBytes(work / "1_1.txt", "earlier\r\n");
    const Started run = stand.Run("-files run_slot.txt -codes 0 3 1 -pulses 5");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadResultRows(work / "1_1.txt").size(), 4U);
}

}  // namespace
