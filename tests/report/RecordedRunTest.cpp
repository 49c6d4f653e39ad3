// The run that wrote a result file, found in the run records near it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "record/RecordLine.h"
#include "report/read/RecordedRun.h"
#include "support/TestFiles.h"

namespace {

#if defined(PELORIN_WITH_RECORD)

namespace fs = std::filesystem;

// A record line of a count scan in folder that wrote the given files (paths relative to
// folder), with their sizes as they are now.
std::string CountScanLine(const fs::path& folder, int run, int pulses,
                          const std::vector<std::string>& files, const std::string& end) {
    RunRecord r;
    r.workingDirectory = folder.string();
    r.measurementName = "CountVsDac";
    r.measurement = 0;
    r.pulses = pulses;
    r.numbers.runNumber = run;
    r.endTime = end;
    for (const std::string& file : files) {
        r.files.push_back({file, 16, static_cast<int64_t>(fs::file_size(folder / file)), true, ""});
    }
    return RecordLine(r);
}

TEST(RecordedRun, AResultFileIsTracedToTheLastRunThatWroteIt) {
    using report::FindRecordedRun;
    const test_files::TempDir dir("record-find");
    fs::create_directory(dir / "data");
    test_files::WriteBytes(dir / "data" / "1_1.txt", "old rows\r\n");
    test_files::WriteBytes(dir / "data" / "1_2.txt", "slot two\r\n");
    const std::string first =
        CountScanLine(dir.Path(), 1, 100, {"data/1_1.txt"}, "2026-12-20T10:00:00.000Z");
    test_files::WriteBytes(dir / "data" / "1_1.txt", "new rows, longer\r\n");
    const std::string second = CountScanLine(dir.Path(), 2, 500, {"data/1_1.txt", "data/1_2.txt"},
                                             "2026-12-20T11:00:00.000Z");
    // A line cut short by a full disk stands between them and after them.
    test_files::WriteBytes(dir / kRunRecordName,
                           first + "{\"files\": [" + "\n" + second + "{\"run\": 3");

    const fs::path wanted = dir / "data" / "1_1.txt";
    report::RecordedRun found;
    std::string note;
    ASSERT_TRUE(FindRecordedRun(wanted.string(), found, note)) << note;
    EXPECT_EQ(found.run.numbers.runNumber, 2);
    EXPECT_EQ(found.run.pulses, 500);
    EXPECT_EQ(found.run.measurementName, "CountVsDac");
    EXPECT_EQ(found.run.measurement, 0);
    EXPECT_TRUE(fs::equivalent(found.record, dir / kRunRecordName));

    // The same from a record in the file's own folder, named by another spelling of its path.
    fs::rename(dir / kRunRecordName, dir / "data" / kRunRecordName);
    const fs::path spelled = dir / "data" / ".." / "data" / "1_2.txt";
    ASSERT_TRUE(FindRecordedRun(spelled.string(), found, note)) << note;
    EXPECT_EQ(found.run.numbers.runNumber, 2);

    // A file changed since the run is not described by the record any more.
    test_files::WriteBytes(wanted, "edited\r\n");
    EXPECT_FALSE(FindRecordedRun(wanted.string(), found, note));
    EXPECT_TRUE(test_files::Contains(note, "run 2 wrote 18 bytes")) << note;
    EXPECT_TRUE(test_files::Contains(note, "which now has 8")) << note;

#if !defined(_WIN32)
    // A name that is not UTF-8 is found through its escaped bytes.
    const std::string latin1 = "data/M\xfcller \\ 1.txt";
    test_files::WriteBytes(dir / latin1, "rows\r\n");
    test_files::WriteBytes(dir / kRunRecordName,
                           CountScanLine(dir.Path(), 7, 50, {latin1}, "2026-12-20T12:00:00.000Z"));
    ASSERT_TRUE(FindRecordedRun((dir / latin1).string(), found, note)) << note;
    EXPECT_EQ(found.run.numbers.runNumber, 7);
#endif

    // A file no record names.
    test_files::WriteBytes(dir / "data" / "2_1.txt", "x\r\n");
    EXPECT_FALSE(FindRecordedRun((dir / "data" / "2_1.txt").string(), found, note));
    EXPECT_EQ(note, "");
}

#endif

}  // namespace
