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
    // Erasing the CR leaves "at" on the LF, so the next search goes on from there and ends at
    // npos. A CR without an LF after it stays.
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
        // An assertion that ends the test, since rows[0] is read next and must exist.
        ASSERT_FALSE(file.rows.empty());
        EXPECT_EQ(file.rows[0].key, c.key);
        // The last of the sixteen values, so a row split short or shifted shows here. Exact
        // comparison holds because 61.25 and 62.5 have exact binary forms.
        EXPECT_EQ(file.rows[0].values[15], c.value);
    }
}

// A row cut short at the end (a run killed while writing it, its write stopped at a page):
// the whole rows before it are read and the torn bytes counted; a file ending with its line
// end has no torn tail.
TEST(ResultFile, AFileWithATornLastRowIsReadToItsWholeRows) {
    const std::string good = Line("1", Same("2")) + Line("2", Same("3"));
    report::ResultFile file;
    std::string reason;
    ASSERT_TRUE(report::ParseResultText(good + "3\t4\t5", "f.txt", file, reason)) << reason;
    EXPECT_EQ(file.rows.size(), 2U);
    EXPECT_EQ(file.rows[1].values[15], 3);
    EXPECT_EQ(file.tornTail, 5U);
    ASSERT_TRUE(report::ParseResultText(good, "f.txt", file, reason)) << reason;
    EXPECT_EQ(file.tornTail, 0U);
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
        {"the only line cut", "3\t4\t", "line 1 does not end with a line end, and no whole row"},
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

// Here the files themselves can be parsed; what fails is the claim made about them, or the path. A
// measurement of nullopt makes no claim, so the content alone decides.
TEST(ResultFile, WhatTheFactsSayMustMatchTheFile) {
    test_files::TempDir dir("report-facts");
    const std::string counts = (dir / "counts.txt").string();
    const std::string times = (dir / "times.txt").string();
    const std::string other = (dir / "other.txt").string();
    test_files::WriteBytes(counts, Line("1", Same("5")));
    test_files::WriteBytes(times, Line("1", Same("60.00")) + Line("2", Same("59.00")));
    // Two rows of times like times.txt, but with codes 1 and 3 instead of 1 and 2: the row counts
    // agree, so only comparing the codes can tell that the two do not pair.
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
        // Fresh facts for each case, so no measurement or RMS path carries over to the next.
        report::FileFacts facts;
        facts.measurement = c.measurement;
        facts.rmsPath = c.rms;
        report::AnalysedFile a;
        std::string reason;
        EXPECT_FALSE(report::AnalyseFile(c.path, facts, {}, a, reason)) << c.what;
        EXPECT_TRUE(test_files::Contains(reason, c.says)) << c.what;
    }
}

// A count no run can have measured is refused with the file, the line and the channel: below
// 0, or above the two hits a pulse that the TDC keeps, times the pulses (when they are
// known); a count at that most is read.
TEST(ResultFile, ACountNoRunCanHaveMeasuredIsRefused) {
    test_files::TempDir dir("report-counts");
    const auto file = [&](const char* name, const std::string& text) {
        const std::string path = (dir / name).string();
        test_files::WriteBytes(path, text);
        return path;
    };
    std::array<std::string, 16> one = Same("1");
    one[1] = "-5";
    const std::string negative = Line("0", Same("1")) + Line("1", one);
    struct Case {
        const char* what;
        std::string path;
        std::optional<long long> pulses;
        const char* says;  // empty: read
    } cases[] = {
        {"a negative count", file("neg.txt", negative), std::nullopt,
         "neg.txt line 2 channel 1: the count -5 is below 0"},
        {"more hits than the pulses allow", file("many.txt", Line("0", Same("201"))), 100,
         "many.txt line 1 channel 0: the count 201 is more than 100 pulses allow (at most 2 "
         "hits a pulse, 200)"},
        {"as many as the pulses allow", file("most.txt", Line("0", Same("200"))), 100, ""},
        {"many hits, the pulses not known", file("open.txt", Line("0", Same("201"))), std::nullopt,
         ""},
    };
    for (const Case& c : cases) {
        report::FileFacts facts;
        facts.measurement = report::Measurement::kCountVsDac;
        facts.pulses = c.pulses;
        report::AnalysedFile a;
        std::string reason;
        EXPECT_EQ(report::AnalyseFile(c.path, facts, {}, a, reason), std::string(c.says).empty())
            << c.what << ": " << reason;
        EXPECT_TRUE(test_files::Contains(reason, c.says)) << c.what;
    }
}

}  // namespace
