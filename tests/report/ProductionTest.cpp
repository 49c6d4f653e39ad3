// The production over the run records of two stands (two folders), as a production manager
// asks for it: every chip's row, the yield, the rows for a production database, each figure's
// distribution; one chip of the second stand has a dead channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ReportFixtures.h"
#include "e2e/ProgramStand.h"
#include "report/ReportBench.h"
#include "report/production/Production.h"
#include "run_control/RunRecord.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using e2e::Started;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::WriteBytes;

using report_bench::Bench;

std::vector<std::vector<std::string>> TsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            cells.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// A stand's folder: its chips in the condition file, a count scan and a time scan.
void Stand(const Bench& bench, int chip1, int chip2) {
    WriteBytes(bench.Work() / "Condition.ini",
               "[Current_Measurements_Parameters]\r\nChip_1_Number=" + std::to_string(chip1) +
                   "\r\nChip_2_Number=" + std::to_string(chip2) + "\r\n");
    const Started count = bench.Run("-codes 0 15 1 -pulses 200 -files run_slot.txt");
    ASSERT_EQ(count.status, 0) << count.err;
    const Started time = bench.Run(
        "-measurement TimeVsDac -codes 0 15 1 -pulses 100 -files run_slot.txt "
        "-files_add run_slot_rms.txt");
    ASSERT_EQ(time.status, 0) << time.err;
}

// Channel 5 of the file made dead, and the record's size and checksum of it with it: as if
// the chip had the dead channel when the run measured it.
void DeadChannel(const fs::path& folder, const std::string& name, int channel) {
    report_fixture::AsRecorded(folder, name,
                               report_fixture::WithDeadChannel(ReadBytes(folder / name), channel));
}

TEST(Production, TwoStandsWithAFailedChipGiveTheYieldTheChipsRowsAndTheDatabaseRows) {
    Bench first("production-a");
    Bench second("production-b");
    Stand(first, 101, 102);
    Stand(second, 201, 202);
    DeadChannel(second.Work(), "1_2.txt", 5);
    const std::string criteria = std::string("-criteria \"") + PELORIN_CRITERIA_EXAMPLE + "\" ";
    const std::string folders =
        e2e::Quoted(first.Work()) + " " + e2e::Quoted(second.Work() / kRunRecordName);

    const Started report = first.Report("-production " + criteria + folders);
    EXPECT_EQ(report.status, 5) << report.err;  // a chip failed
    const std::string& out = report.out;
    EXPECT_TRUE(Contains(out, "production: 4 chips in ")) << out;
    EXPECT_TRUE(Contains(out, "\nchip 202 (slot 2): FAIL: CountVsDac ch 5 dead\n")) << out;
    for (const char* passed : {"chip 101 (slot 1): PASS (2 of 2 measurements)",
                               "chip 102 (slot 2): PASS (2 of 2 measurements)",
                               "chip 201 (slot 1): PASS (2 of 2 measurements)"}) {
        EXPECT_TRUE(Contains(out, std::string("\n") + passed + "\n")) << passed << "\n" << out;
    }
    EXPECT_TRUE(Contains(out, "\nyield: 3 of 4 chips judged passed (75.0 %); 0 not judged\n"))
        << out;
    // Judged from the result files, and said so.
    EXPECT_TRUE(Contains(report.err, "8 result files read, analysed and judged against "))
        << report.err;

    const Started tsv = first.Report("-production -tsv " + criteria + folders);
    EXPECT_EQ(tsv.status, 5) << tsv.err;
    const auto rows = TsvRows(tsv.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"chip", "slot", "run", "date", "measurement",
                                                 "figure", "value", "unit", "verdict"}));
    int chip202 = 0;
    int figures = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 9u) << i;
        ++figures;
        if (rows[i][0] != "202") {
            EXPECT_EQ(rows[i][8], "pass") << rows[i][0] << " " << rows[i][5];
            continue;
        }
        ++chip202;
        EXPECT_EQ(rows[i][1], "2");
        EXPECT_EQ(rows[i][8], rows[i][4] == "CountVsDac" ? "fail" : "pass") << rows[i][5];
        if (rows[i][5] == "half_code_mean") {
            EXPECT_EQ(rows[i][2], "1");  // run 1 of the second stand
            EXPECT_EQ(rows[i][3].substr(0, 2), "20");
            EXPECT_EQ(rows[i][7], "DAC code");
            EXPECT_NEAR(std::stod(rows[i][6]), 7.4, 1.5);
        }
    }
    // The yield of the week of the tests (all of them today's).
    EXPECT_TRUE(Contains(out, "  " + report::IsoWeek(rows[1][3]) + ": 3 of 4 passed (75.0 %)\n"))
        << out;
    // Per chip the count scan's three figures and the time scan's two.
    EXPECT_EQ(figures, 4 * 5);
    EXPECT_EQ(chip202, 5);
}

// Chip 101 passes its first count scan; in the second its channel 5 is dead. With -criteria
// its history gives each run's verdict and its trend shows the run where it failed: in the
// table, in the rows for a database and in the picture of each figure against the date.
TEST(Production, TheTrendOfAChipShowsTheRunWhereAChannelFailed) {
    Bench bench("chip-trend");
    WriteBytes(bench.Work() / "Condition.ini",
               "[Current_Measurements_Parameters]\r\nChip_1_Number=101\r\nChip_2_Number=102\r\n");
    for (int run = 0; run < 2; ++run) {
        const Started count = bench.Run("-codes 0 15 1 -pulses 200 -files run_slot.txt");
        ASSERT_EQ(count.status, 0) << count.err;
    }
    DeadChannel(bench.Work(), "2_1.txt", 5);
    const std::string criteria = std::string("-criteria \"") + PELORIN_CRITERIA_EXAMPLE + "\" ";

    const Started history = bench.Report("-chip 101 " + criteria + "-plot plots");
    EXPECT_EQ(history.status, 5) << history.err;  // its newest count scan failed
    const std::string& out = history.out;
    EXPECT_TRUE(Contains(out,
                         "[CountVsDac]: fail: dead_channels 1 (ch 5) above "
                         "dead_channels_max 0\n"))
        << out;
    const std::size_t trend = out.find("\ntrend of chip 101, CountVsDac (2 runs, oldest first):\n");
    ASSERT_NE(trend, std::string::npos) << out;
    const std::string table = out.substr(trend);
    const std::size_t first = table.find("\n  1   ");
    const std::size_t second = table.find("\n  2   ");
    ASSERT_NE(first, std::string::npos) << table;
    ASSERT_NE(second, std::string::npos) << table;
    EXPECT_LT(first, second);
    const std::string older = table.substr(first, second - first);
    EXPECT_TRUE(Contains(older, " UTC pass ")) << table;
    EXPECT_FALSE(Contains(older, "FAIL")) << table;
    EXPECT_TRUE(Contains(table.substr(second), " UTC FAIL: ch 5 dead ")) << table;

    const Started tsv = bench.Report("-chip 101 -tsv " + criteria);
    int failedRows = 0;
    for (const auto& row : TsvRows(tsv.out)) {
        if (row.size() == 9 && row[0] == "101") {
            EXPECT_EQ(row[8], row[2] == "2" ? "fail" : "pass") << row[2] << " " << row[5];
            failedRows += row[8] == "fail" ? 1 : 0;
        }
    }
    EXPECT_EQ(failedRows, 3);  // the 50 % point, the width, the fit's chi2
    // The picture of the 50 % point against the date marks run 2 failed.
    const std::string script =
        ReadBytes(bench.Work() / "plots" / "chip-101-CountVsDac-half_code_mean.gp");
    EXPECT_TRUE(Contains(script, "\trun 2 FAIL\n")) << script;
    EXPECT_TRUE(Contains(script, "\trun 1\n")) << script;
    EXPECT_TRUE(Contains(script, "half_code_max 12")) << script;
}

#if defined(PELORIN_PLAN_FILE) && defined(PELORIN_WITH_RECORD)
// A chip pair tested by a plan on a stand whose chip of slot 2 has a dead channel 5: the
// production takes both verdicts and the figures from the record of plans, without reading
// a result file (so a file deleted since changes nothing); with -criteria it judges again
// from the files, says so, and a chip whose file is gone is not judged.
TEST(Production, TheVerdictsOfAPlanComeFromItsRecordAndCriteriaJudgeAgain) {
    Bench bench("production-plan");
    WriteBytes(bench.Work() / "plan.ini",
               "[plan]\nname = short test\nfiles = run_slot_chip.txt\n"
               "files_add = run_slot_chip_rms.txt\npage = plan_run_chip.html\n\n"
               "[step count]\nmeasurement = CountVsDac\ncodes = 0 15 1\npulses = 50\n\n"
               "[step time]\nmeasurement = TimeVsDac\ncodes = 0 15 1\npulses = 30\n\n"
               "[CountVsDac]\nhalf_code_min = 3\nhalf_code_max = 12\nwidth_code_max = 2\n"
               "dead_channels_max = 0\n");
    const fs::path planProgram =
        (fs::path(PELORIN_TEST_EXE_DIR) / PELORIN_PLAN_FILE).make_preferred();
    const Started plan = bench.Run("plan.ini -chips 301 302", "dead=21", planProgram);
    ASSERT_EQ(plan.status, 5) << plan.out << plan.err;  // chip 302 failed

    const Started fromPlans = bench.Report("-production");
    EXPECT_EQ(fromPlans.status, 5) << fromPlans.err;
    EXPECT_TRUE(Contains(fromPlans.out, "\nchip 302 (slot 2): FAIL: CountVsDac ch 5 dead\n"))
        << fromPlans.out;
    EXPECT_TRUE(Contains(fromPlans.out, "\nchip 301 (slot 1): PASS (1 of 1 measurement)"))
        << fromPlans.out;
    EXPECT_TRUE(Contains(fromPlans.out, "runs 1, 2, plan short test (")) << fromPlans.out;
    EXPECT_TRUE(Contains(fromPlans.out, "yield: 1 of 2 chips judged passed (50.0 %)"))
        << fromPlans.out;
    EXPECT_FALSE(Contains(fromPlans.err, "read and analysed")) << fromPlans.err;
    EXPECT_FALSE(Contains(fromPlans.err, "judged against")) << fromPlans.err;
    // The figures are the plan's: chip 301's 50 % point is there.
    const Started tsv = bench.Report("-production -tsv");
    EXPECT_TRUE(Contains(tsv.out, "\t301\t") || Contains(tsv.out, "301\t1\t1\t")) << tsv.out;
    bool half = false;
    for (const auto& row : TsvRows(tsv.out)) {
        half = half || (row.size() == 9 && row[0] == "301" && row[5] == "half_code_mean" &&
                        row[7] == "DAC code" && row[8] == "pass");
    }
    EXPECT_TRUE(half) << tsv.out;

    // Chip 301's count scan deleted: the plan's verdict stands; judged again, it cannot be.
    fs::remove(bench.Work() / "1_1_301.txt");
    const Started stands = bench.Report("-production");
    EXPECT_TRUE(Contains(stands.out, "\nchip 301 (slot 1): PASS")) << stands.out;
    const std::string criteria = std::string("-criteria \"") + PELORIN_CRITERIA_EXAMPLE + "\"";
    const Started again = bench.Report("-production " + criteria);
    EXPECT_EQ(again.status, 5) << again.err;
    EXPECT_TRUE(Contains(again.err, "judged against ")) << again.err;
    EXPECT_TRUE(Contains(again.out, "\nchip 301 (slot 1): NOT JUDGED: CountVsDac file gone"))
        << again.out;
    // The example criteria judge the time scan too, where the dead channel has no hit.
    EXPECT_TRUE(Contains(
        again.out, "\nchip 302 (slot 2): FAIL: CountVsDac ch 5 dead; TimeVsDac ch 5 no hit\n"))
        << again.out;
}
#endif

// The ISO week of a date, across the turn of a year.
TEST(Production, TheWeekOfATestIsItsIsoWeek) {
    const std::pair<const char*, const char*> cases[] = {{"2027-01-02T19:00:00.000Z", "2026-W53"},
                                                         {"2027-01-04", "2027-W01"},
                                                         {"2026-12-31", "2026-W53"},
                                                         {"2024-12-30", "2025-W01"},
                                                         {"2026-06-15", "2026-W25"},
                                                         {"not a date", ""}};
    for (const auto& [date, week] : cases) {
        EXPECT_EQ(report::IsoWeek(date), week) << date;
    }
}

}  // namespace
