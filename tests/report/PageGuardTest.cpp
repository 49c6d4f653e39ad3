// The report writes its page (-html, -watch) and its plot files only where nothing the stand
// keeps stands: a page named as a result file, the run record, a condition file, an input or
// an existing file that is no page of the report's is refused before anything is read or
// printed (status 2, both roles named), and every file of the folder stays as it was, with
// and without the run record beside them. Plot files take the next free name instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "guard/WriteGuard.h"
#include "report/ReportBench.h"
#include "run_control/RunRecord.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using e2e::Started;
using report_bench::Bench;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::WriteBytes;

// Every file below folder with its bytes (a folder by its kind).
std::vector<std::pair<std::string, std::string>> Contents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        contents.emplace_back(fs::relative(entry.path(), folder).string(),
                              entry.is_regular_file() ? ReadBytes(entry.path()) : "(folder)");
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

// Run 1 of Condition.ini, 1_1.txt and 1_2.txt, with or without its record afterwards.
void FirstRun(const Bench& bench, bool record) {
    const Started first = bench.Run("-files run_slot.txt -codes 0 15 1 -pulses 50");
    ASSERT_EQ(first.status, 0) << first.err;
    if (!record) {
        fs::remove(bench.Work() / kRunRecordName);
    }
}

struct Case {
    const char* what;
    std::string args;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> said;  // parts of standard error: both roles
};

std::vector<Case> PageCases(bool record) {
    const auto nothing = [](const fs::path&) {};
    return {
        {"a page onto a result file, the page's name first",
         "-html 1_2.txt 1_1.txt",
         nothing,
         {"pelorin-report: the page (-html), 1_2.txt, ",
          record ? "holds the results of run 1 of Condition.ini"
                 : "is there and is not a page the report wrote"}},
        {"a page onto the run record",
         "-html pelorin-runs.jsonl 1_1.txt",
         nothing,
         {"pelorin-report: the page (-html), pelorin-runs.jsonl, is the run record, "
          "pelorin-runs.jsonl; "
          "a page needs a file of its own\n"}},
        {"a page onto the file it reads",
         "-html 1_1.txt 1_1.txt",
         nothing,
         {"pelorin-report: the page (-html), 1_1.txt, is a result file the report reads, 1_1.txt; "
          "a "
          "page needs a file of its own\n"}},
        {"a page onto the criteria file",
         "-html crit.ini -criteria crit.ini 1_1.txt",
         [](const fs::path& work) { WriteBytes(work / "crit.ini", "[CountVsDac]\r\n"); },
         {"pelorin-report: the page (-html), crit.ini, is the criteria file the report reads, "
          "crit.ini"}},
        {"a page onto the condition file",
         "-html Condition.ini 1_1.txt",
         nothing,
         {"pelorin-report: the page (-html), Condition.ini, is a condition file"}},
        {"a page onto a partial file",
         "-html 1_1.txt.4.partial 1_1.txt",
         nothing,
         {"pelorin-report: the page (-html), 1_1.txt.4.partial, is named as a partial file of a "
          "run"}},
        {"a page onto a folder",
         "-html adir 1_1.txt",
         [](const fs::path& work) { fs::create_directory(work / "adir"); },
         {"pelorin-report: the page (-html), adir: it is a directory, not a file; a page needs a "
          "file "
          "of its own\n"}},
        {"a page onto notes of the operator's",
         "-html notes.html 1_1.txt",
         [](const fs::path& work) {
             WriteBytes(work / "notes.html", "<p>chip 7 looked odd</p>\n");
         },
         {"pelorin-report: the page (-html), notes.html, is there and is not a page the report "
          "wrote "
          "(it does not begin as one); a page replaces only a page of its own"}},
        {"the watcher's page onto the result file of a run that is measuring",
         "-watch 2_1.txt 2_2.txt",
         [](const fs::path& work) { WriteBytes(work / "2_1.txt.2.partial", ""); },
         {"pelorin-report: the page (-watch), 2_1.txt, is the result file that 2_1.txt.2.partial "
          "grows "
          "into, 2_1.txt; a page needs a file of its own\n"}},
        {"the watcher's page onto a result file",
         "-watch 1_1.txt 1_2.txt",
         nothing,
         {"pelorin-report: the page (-watch), 1_1.txt, "}},
    };
}

TEST(PageGuard, APageOntoAFileTheStandKeepsIsRefusedBeforeAnythingIsPrinted) {
    for (const bool record : {true, false}) {
        if (record && !RunRecordKept()) {
            continue;
        }
        for (const Case& c : PageCases(record)) {
            SCOPED_TRACE(std::string(c.what) + (record ? ", with a record" : ", without a record"));
            const Bench bench("pageguard");
            FirstRun(bench, record);
            c.prepare(bench.Work());
            const auto before = Contents(bench.Work());
            const Started report = bench.Report(c.args);
            EXPECT_EQ(report.status, 2);
            EXPECT_EQ(report.out, "");
            for (const std::string& part : c.said) {
                EXPECT_TRUE(Contains(report.err, part));
            }
            EXPECT_EQ(Contents(bench.Work()), before);
        }
    }
}

// A page replaces a page the report wrote (and only that): the marker is its first bytes.
TEST(PageGuard, APageReplacesAnEarlierPageOfTheReport) {
    const Bench bench("pageagain");
    FirstRun(bench, true);
    ASSERT_EQ(bench.Report("-html page.html 1_1.txt").status, 0);
    const std::string page = ReadBytes(bench.Work() / "page.html");
    EXPECT_EQ(page.compare(0, std::string(guard::kPageMarker).size(), guard::kPageMarker), 0);
    const Started again = bench.Report("-html page.html 1_2.txt");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(ReadBytes(bench.Work() / "page.html"), page);
}

// The name forgotten while a scan runs: -watch 1_1.txt 1_2.txt names the run's own slot-1
// file as the page. The watcher is refused; the run ends with both its files, whole.
TEST(PageGuard, AWatcherGivenARunningScansFileAsItsPageIsRefusedAndTheRunKeepsIt) {
    const Bench bench("watchrun");
    // 400 points of 25 pulses, the generator held to 4,000 pulses a second: two and a half
    // seconds or more on any machine, long enough for the watcher to start (under an emulator
    // too) while the run still holds its partial files.
    const e2e::Stand::Settings paced("pulse_rate=4000");
    bool scanning = false;
    Started watch{};
    const Started run = bench.RunWhileScanning(
        "-codes 0 399 1 -pulses 25 -files run_slot.txt", bench.Work() / "1_1.txt.1.partial",
        [&] {
            watch = bench.RunAs("watch", "-watch 1_1.txt 1_2.txt", report_bench::ReportProgram());
        },
        scanning);
    ASSERT_TRUE(scanning);
    EXPECT_EQ(watch.status, 2);
    EXPECT_TRUE(
        Contains(watch.err,
                 "pelorin-report: the page (-watch), 1_1.txt, is the result file that "
                 "1_1.txt.1.partial grows into, 1_1.txt; a page needs a file of its own\n"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test_files::ReadResultRows(bench.Work() / "1_1.txt").size(), 400U);
    EXPECT_EQ(test_files::ReadResultRows(bench.Work() / "1_2.txt").size(), 400U);
}

// Plot files take the next free name where a name is a file the stand keeps: here the result
// file 1_1.dat of run 1, which the record names.
TEST(PageGuard, APlotFileTakesTheNextFreeNameWhereTheStandKeepsAFile) {
    if (!RunRecordKept()) {
        GTEST_SKIP() << "this build keeps no run record";
    }
    const Bench bench("plotguard");
    const Started first = bench.Run("-slot1 1_1.dat -slot2 1_1.txt -codes 0 15 1 -pulses 50");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string kept = ReadBytes(bench.Work() / "1_1.dat");
    const Started report = bench.Report("-plot . 1_1.txt");
    EXPECT_NE(report.status, 2) << report.err;
    EXPECT_EQ(ReadBytes(bench.Work() / "1_1.dat"), kept);
    EXPECT_TRUE(fs::exists(bench.Work() / "1_1-2.dat"));
    EXPECT_TRUE(fs::exists(bench.Work() / "1_1-2.gp"));
}

}  // namespace
