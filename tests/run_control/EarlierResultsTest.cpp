// The check of earlier results against the run record: the highest run of the same
// condition file that wrote a file is named, and the way on goes past it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "guard/KeptFiles.h"
#include "record/RecordLine.h"
#include "run_control/EarlierResults.h"
#include "support/TestFiles.h"

namespace {

#if defined(PELORIN_WITH_RECORD)

namespace fs = std::filesystem;

// The line of run number of the condition file c.ini in folder, which wrote files.
std::string LineOf(const fs::path& folder, int32_t number, const std::vector<RecordedFile>& files) {
    RunRecord r;
    r.workingDirectory = folder.string();
    r.conditionFile = "c.ini";
    r.numbers.runNumber = number;
    r.endTime = "2026-12-20T1" + std::to_string(number) + ":00:00.000Z";
    r.files = files;
    return RecordLine(r);
}

TEST(EarlierResults, TheHighestRunThatWroteTheFileIsNamedAndTheNumberingGoesPastIt) {
    const test_files::TempDir dir("earlier-unit");
    test_files::WriteBytes(dir / "c.ini", "[Current_Measurements_Parameters]\r\nRun_Number=0\r\n");
    test_files::WriteBytes(dir / "5_1.txt", "rows\r\n");
    const RecordedFile wrote{"5_1.txt", 1, 6, true, ""};
    RecordedFile failed = wrote;
    failed.written = false;
    // Run 5 wrote the file; run 3 did too, later in the record; run 7 could not write it.
    test_files::WriteBytes(dir / kRunRecordName, LineOf(dir.Path(), 5, {wrote}) +
                                                     LineOf(dir.Path(), 3, {wrote}) +
                                                     LineOf(dir.Path(), 7, {failed}));
    const std::string condition = (dir / "c.ini").string();
    const std::string file = (dir / "5_1.txt").string();
    const std::vector<PlannedFile> files = {{file, "slot 1 file", "-files"}};

    // Run_Number set back from 5 to 0: this run is run 1.
    guard::KeptFiles kept;
    kept.AddConditionFile(condition);
    std::ostringstream err;
    EXPECT_FALSE(EarlierResultsStay(files, condition, 1, kept, err));
    EXPECT_EQ(err.str(), "pelorin: the slot 1 file (-files) " + file +
                             " holds the results of run 5 of " + condition +
                             ", ended 2026-12-20T15:00:00.000Z (by " + RunRecordPath(condition) +
                             "); run 1 would replace them: set " + "Run_Number in " + condition +
                             " to at least 5, or write into another directory (-dir)\n");

    // Runs above every one that wrote the file go on; the run's own number is refused.
    for (const int32_t run : {6, 8}) {
        std::ostringstream quiet;
        EXPECT_TRUE(EarlierResultsStay(files, condition, run, kept, quiet)) << run;
        EXPECT_EQ(quiet.str(), "") << run;
    }
    std::ostringstream same;
    EXPECT_FALSE(EarlierResultsStay(files, condition, 5, kept, same));
}

#endif

}  // namespace
