// What a kill -9 leaves: a partial file whose last row is cut short where the system stopped
// the write (at 4, 8 or 16 KiB). The report reads its whole rows and says it left the torn
// tail; the next run of the stand leaves the file as it is and writes beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "report/ReportBench.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using e2e::Started;
using report_bench::Bench;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::ReadResultRows;
using test_files::WriteBytes;

TEST(TornTail, APartialFileCutMidRowIsReadToItsWholeRowsAndLeftByTheNextRun) {
    const Bench bench("torntail");
    // A scan long enough to pass 4 KiB, cut there as a killed run's write is.
    const Started first = bench.Run("-slot1 x.txt -codes 0 255 1 -pulses 50");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string whole = ReadBytes(bench.Work() / "x.txt");
    ASSERT_GT(whole.size(), 4096U);
    const std::string torn = whole.substr(0, 4096);
    ASSERT_NE(torn.back(), '\n');
    const std::size_t rows = static_cast<std::size_t>(std::count(torn.begin(), torn.end(), '\n'));
    // Run 2 was killed: its partial file is what the kill left, and an empty one of a run
    // killed before its first point lies beside it.
    const fs::path partial = bench.Work() / "x.txt.2.partial";
    WriteBytes(partial, torn);
    WriteBytes(bench.Work() / "x.txt.1.partial", "");
    WriteBytes(bench.Work() / "Condition.ini",
               "[Current_Measurements_Parameters]\r\nRun_Number=1\r\n");

    const Started report = bench.Report("-measurement CountVsDac -pulses 50 x.txt.2.partial");
    EXPECT_EQ(report.status, 0) << report.err;
    const std::string tail = std::to_string(torn.size() - torn.rfind('\n') - 1);
    EXPECT_EQ(report.err, "pelorin-report: warning: x.txt.2.partial: its last " + tail +
                              " bytes are a row cut short (no line end, as a killed run leaves "
                              "it); the " +
                              std::to_string(rows) + " whole rows before them are read\n");
    EXPECT_TRUE(
        Contains(report.out, std::to_string(rows) + " codes 0 to " + std::to_string(rows - 1)))
        << report.out;

    // Run 2 again (the numbering set back to 1): the torn file is never written into; the
    // run's rows grow beside it and the empty one of the ended run goes.
    const Started next = bench.Run("-slot1 x.txt -codes 0 3 1 -pulses 5");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(ReadBytes(partial), torn);
    EXPECT_FALSE(fs::exists(bench.Work() / "x.txt.1.partial"));
    EXPECT_EQ(ReadResultRows(bench.Work() / "x.txt").size(), 4U);
}

}  // namespace
