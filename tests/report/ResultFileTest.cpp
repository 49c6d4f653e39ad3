// Reading result files: what each kind of file is taken for, and files that are not result
// files or do not hold what they are said to hold.
#include <gtest/gtest.h>

#include <string>

#include "ReportFixtures.h"
#include "report/analysis/Analysis.h"
#include "report/read/ResultFile.h"
#include "support/TestFiles.h"

namespace {

using report_fixture::Line;
using report_fixture::Same;

// The text with its CR LF line ends turned into LF.
std::string Unix(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

TEST(ResultFile, KindsFromTheContent) {
    struct Case {
        std::string text;
        report::Content content;
        double key;
        double value;
    } cases[] = {
        {Line("5", Same("17")) + Line("-3", Same("0")), report::Content::kCounts, 5, 17},
        {Line("40", Same("61.25")), report::Content::kTimes, 40, 61.25},
        {Line("62.50", Same("3")), report::Content::kHistogram, 62.5, 3},
        // Line ends changed to LF by a tool on the way: still read.
        {Unix(Line("7", Same("1"))), report::Content::kCounts, 7, 1},
    };
    for (const Case& c : cases) {
        report::ResultFile file;
        std::string reason;
        ASSERT_TRUE(report::ParseResultText(c.text, "f.txt", file, reason)) << reason;
        EXPECT_EQ(file.content, c.content);
        ASSERT_FALSE(file.rows.empty());
        EXPECT_EQ(file.rows[0].key, c.key);
        EXPECT_EQ(file.rows[0].values[15], c.value);
    }
}

TEST(ResultFile, NotAResultFile) {
    const std::string good = Line("1", Same("2"));
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"empty", "", "is empty"},
        {"a condition file", "[Current_Measurements_Parameters]\r\nRun_Number=3\r\n",
         "line 1: a field without its TAB"},
        {"too few fields", "1\t2\t3\t\r\n", "line 1 has 3 fields"},
        {"a word for a number", good + Line("2", Same("x")), "line 2 field 2 \"x\""},
        {"an exponent", Line("1", Same("1e5")), "\"1e5\" is not a number"},
        {"a plus sign", Line("+1", Same("2")), "\"+1\" is not a number"},
        {"the last line cut", good + "3\t4\t", "line 2 does not end with a line end"},
        {"counts and times mixed", good + Line("2", Same("2.50")), "mixes whole numbers"},
        {"decimal keys and values", Line("1.50", Same("2.50")), "no measurement writes"},
        {"a number no count or time reaches", Line("1", Same(std::string(400, '9'))),
         "is beyond any count"},
        {"binary bytes", std::string("\x89PNG\r\n\x1a\n", 8), "a field without its TAB"},
    };
    for (const Case& c : cases) {
        report::ResultFile file;
        std::string reason;
        EXPECT_FALSE(report::ParseResultText(c.text, "f.txt", file, reason)) << c.what;
        EXPECT_TRUE(test_files::Contains(reason, c.says)) << c.what;
        EXPECT_TRUE(test_files::BeginsWith(reason, "f.txt")) << c.what;
    }
}

TEST(ResultFile, WhatTheFactsSayMustMatchTheFile) {
    test_files::TempDir dir("report-facts");
    const std::string counts = (dir / "counts.txt").string();
    const std::string times = (dir / "times.txt").string();
    const std::string other = (dir / "other.txt").string();
    test_files::WriteBytes(counts, Line("1", Same("5")));
    test_files::WriteBytes(times, Line("1", Same("60.00")) + Line("2", Same("59.00")));
    test_files::WriteBytes(other, Line("1", Same("0.50")) + Line("3", Same("0.40")));
    struct Case {
        const char* what;
        std::string path;
        std::optional<report::Measurement> measurement;
        std::string rms;
        const char* says;
    } cases[] = {
        {"counts said to be times", counts, report::Measurement::kTimeVsDelay, "",
         "holds counts, but a TimeVsDelay file holds times"},
        {"times said to be a histogram", times, report::Measurement::kCountVsTime, "",
         "holds times, but a CountVsTime file holds a hit-time histogram"},
        {"an RMS file for counts", counts, std::nullopt, times, "goes with a file of mean times"},
        {"an RMS file of other codes", times, std::nullopt, other, "does not pair with"},
        {"an RMS file that is missing", times, std::nullopt, (dir / "none.txt").string(),
         "cannot read"},
        {"a file that is missing", (dir / "none.txt").string(), std::nullopt, "", "cannot read"},
        {"a folder", dir.Path().string(), std::nullopt, "", "cannot read"},
    };
    for (const Case& c : cases) {
        report::FileFacts facts;
        facts.measurement = c.measurement;
        facts.rmsPath = c.rms;
        report::AnalysedFile a;
        std::string reason;
        EXPECT_FALSE(report::AnalyseFile(c.path, facts, {}, a, reason)) << c.what;
        EXPECT_TRUE(test_files::Contains(reason, c.says)) << c.what;
    }
}

}  // namespace
