// The S-curve fit recovers the 50 % point and the width of curves made from known values;
// the flags find dead, stuck and hot channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ReportFixtures.h"
#include "report/analysis/Analysis.h"
#include "report/analysis/SCurveFit.h"
#include "support/TestFiles.h"

namespace {

using report::FitSCurve;
using report::SCurvePoint;
using report_fixture::ErfHits;

// Builds synthetic threshold scans and hands them to the fit, to the channel flags, and finally to
// the analysis of a whole result file. Curve supplies the points for most of the fit tests, with
// both ends of the scan included. The flag test uses hand-written counts instead, and the file
// test writes a table of sixteen channels to disk and checks the rows that come back. The tests
// share no state, so their order does not matter.
std::vector<SCurvePoint> Curve(double half, double width, double pulses, double from, double to,
                               double step, bool whole) {
    std::vector<SCurvePoint> points;
    // The small margin keeps the last code in the scan when repeated adding of step lands a hair
    // above the end; 0 to 15 in steps of 1 gives 16 points.
    for (double code = from; code <= to + 1e-9; code += step) {
        const double hits = ErfHits(code, half, width, pulses);
        points.push_back({code, whole ? std::round(hits) : hits});
    }
    return points;
}

// The rows below fill these fields by position, so a new or moved field means changing every row.
// The tolerance follows the data: 1e-4 for exact values, but 0.05 for the curve of width 0.3,
// where whole-code steps leave few points on the slope.
struct FitCase {
    const char* what;
    double half;
    double width;
    double pulses;
    double from, to, step;
    bool whole;  // counts rounded to whole hits, as a file holds them
    bool plateauGiven;
    double tolerance;  // on the 50 % point and the width, in codes
};

// The case by what it says, in the test's listing and in a failure's message.
void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.what;
}

class SCurveFitCases : public ::testing::TestWithParam<FitCase> {};

TEST_P(SCurveFitCases, RecoversTheThresholdAndTheWidth) {
    const FitCase& c = GetParam();
    const auto points = Curve(c.half, c.width, c.pulses, c.from, c.to, c.step, c.whole);
    // Left empty, this makes the plateau a third unknown of the fit beside the 50 % point and the
    // width.
    std::optional<double> plateau;
    if (c.plateauGiven) {
        plateau = c.pulses;
    }
    const report::SCurveFit fit = FitSCurve(points, plateau);
    // Stops the case here, since the values compared below mean nothing without a fit.
    ASSERT_TRUE(fit.fitted) << c.what;
    EXPECT_NEAR(fit.halfPoint, c.half, c.tolerance) << c.what;
    EXPECT_NEAR(fit.width, c.width, c.tolerance) << c.what;
    // A given plateau must come back exactly, hence the tolerance of 0; a fitted one may be off by
    // 1 %, which is 2 hits for 200 pulses.
    EXPECT_NEAR(fit.plateau, c.pulses, c.plateauGiven ? 0 : c.pulses * 0.01) << c.what;
    EXPECT_EQ(fit.points, static_cast<int>(points.size()));
    // Rounded counts leave a remainder even for a perfect fit, so only unrounded curves can be
    // held to this limit.
    if (!c.whole) {
        EXPECT_LT(fit.chi2PerDof, 1e-6) << c.what;  // the model itself: nothing left over
    }
}

INSTANTIATE_TEST_SUITE_P(
    KnownCurves, SCurveFitCases,
    ::testing::Values(
        FitCase{"exact values, plateau given", 7.3, 0.9, 200, 0, 15, 1, false, true, 1e-4},
        FitCase{"exact values, plateau fitted", 7.3, 0.9, 200, 0, 15, 1, false, false, 1e-4},
        FitCase{"whole hits, plateau given", 9.62, 1.4, 1000, 0, 20, 1, true, true, 0.01},
        FitCase{"whole hits, plateau fitted", 9.62, 1.4, 1000, 0, 20, 1, true, false, 0.01},
        FitCase{"a narrow curve between codes", 5.5, 0.3, 100, 0, 12, 1, true, true, 0.05},
        FitCase{"a wide curve in coarse steps", 40, 12, 500, 0, 100, 5, true, true, 0.2},
        FitCase{"threshold near the scan's start", 1.2, 0.8, 300, 0, 15, 1, true, true, 0.05}),
    [](const ::testing::TestParamInfo<FitCase>& info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores here and needs unique names, so
        // two descriptions must not differ in punctuation alone. "exact values, plateau given"
        // becomes "exact_values__plateau_given". The cast is needed because isalnum is undefined
        // for negative char values.
        for (const char* c = info.param.what; *c != '\0'; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST(SCurveFit, UnorderedPointsGiveTheSameFit) {
    auto points = Curve(6.4, 1.1, 400, 0, 15, 1, true);
    const report::SCurveFit inOrder = FitSCurve(points, 400.0);
    std::reverse(points.begin(), points.end());
    const report::SCurveFit reversed = FitSCurve(points, 400.0);
    ASSERT_TRUE(reversed.fitted);
    EXPECT_NEAR(reversed.halfPoint, inOrder.halfPoint, 1e-9);
    EXPECT_NEAR(reversed.width, inOrder.width, 1e-9);
}

TEST(SCurveFit, NoFitWithoutACrossingOrWithTooFewPoints) {
    EXPECT_FALSE(FitSCurve(Curve(30, 1, 100, 0, 15, 1, true), 100.0).fitted);  // never half
    // A fit needs more points than free parameters: two points fail with the plateau given, and
    // three fail when it has to be fitted as well.
    EXPECT_FALSE(FitSCurve({{1, 0}, {2, 100}}, 100.0).fitted);  // two points, two parameters
    EXPECT_FALSE(FitSCurve({{1, 0}, {2, 50}, {3, 100}}, std::nullopt).fitted);  // three, three
    EXPECT_FALSE(FitSCurve({}, 100.0).fitted);
}

// Flags on made-up channels, as the count-scan table shows them.
// A curve whose 50 % point falls outside the codes measured, or that rises over more than
// their range, is no result: its numbers would lie far outside the scan.
TEST(SCurveFit, NoFitWhoseHalfPointOrWidthLiesOutsideTheScan) {
    const struct {
        const char* what;
        std::vector<SCurvePoint> points;
    } cases[] = {
        // the threshold lies below the first code: only the top of the curve was measured
        {"half point below the first code", Curve(-6, 2, 100, 0, 15, 1, false)},
        {"half point above the last code", Curve(19, 2, 100, 0, 15, 1, false)},
        // a rise far slower than the scan is long
        {"width above the scan", Curve(7.5, 40, 100, 0, 15, 1, false)},
    };
    for (const auto& c : cases) {
        const report::SCurveFit fit = FitSCurve(c.points, 100.0);
        EXPECT_FALSE(fit.fitted) << c.what << ": half " << fit.halfPoint << " width " << fit.width;
    }
    // Inside the scan, at its very ends as well, the fit stands.
    EXPECT_TRUE(FitSCurve(Curve(0.5, 0.8, 100, 0, 15, 1, false), 100.0).fitted);
    EXPECT_TRUE(FitSCurve(Curve(14.5, 0.8, 100, 0, 15, 1, false), 100.0).fitted);
}

TEST(CountFlags, DeadStuckAndHotChannels) {
    struct Case {
        const char* what;
        std::vector<double> hits;  // codes 0, 1, 2, ...
        bool dead, stuck, hot;
    } cases[] = {
        {"a normal S-curve", {0, 0, 3, 50, 97, 100, 100, 100}, false, false, false},
        {"no hit at all", {0, 0, 0, 0, 0, 0, 0, 0}, true, false, false},
        {"a few hits, never half", {0, 0, 1, 5, 20, 40, 49, 49}, true, false, false},
        {"fires at every code", {100, 100, 100, 100, 100, 100, 100, 100}, false, true, false},
        {"fires mostly from the first code",
         {60, 80, 100, 100, 100, 100, 100, 100},
         false,
         true,
         false},
        {"noise in the window on the plateau",
         {0, 0, 10, 60, 100, 180, 250, 240},
         false,
         false,
         true},
        {"at 10 % above the pulses: not yet hot",
         {0, 0, 10, 60, 100, 110, 110, 110},
         false,
         false,
         false},
        {"hot at every code", {300, 300, 300, 300, 300, 300, 300, 300}, false, true, true},
        // Half the pulses is enough on both counts: alive, and stuck when it holds at every
        // code; one hit fewer at one code and the channel is no longer stuck.
        {"exactly half the pulses at every code",
         {50, 50, 50, 50, 50, 50, 50, 50},
         false,
         true,
         false},
        {"half the pulses but one at the first code",
         {49, 50, 50, 50, 50, 50, 50, 50},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        std::vector<SCurvePoint> points;
        for (std::size_t i = 0; i < c.hits.size(); ++i) {
            points.push_back({static_cast<double>(i), c.hits[i]});
        }
        const report::CountFlags flags = report::FlagChannel(points, 100);
        EXPECT_EQ(flags.dead, c.dead) << c.what;
        EXPECT_EQ(flags.stuck, c.stuck) << c.what;
        EXPECT_EQ(flags.hot, c.hot) << c.what;
    }
}

// A file with a dead, a stuck and a hot channel among good ones, with and without the pulse
// count: the good channels are fitted, the bad ones named.
TEST(CountFlags, InTheTableOfAFile) {
    std::string text;
    for (int code = 0; code <= 15; ++code) {
        std::array<std::string, 16> values;
        for (int ch = 0; ch < 16; ++ch) {
            // Good channels have their 50 % points a quarter code apart, from 5 for channel 0 to
            // 8.75 for channel 15, so a mix-up of channels would show in the fitted values.
            double hits = std::round(ErfHits(code, 5 + 0.25 * ch, 0.9, 200));
            if (ch == 3) {
                hits = 0;
            } else if (ch == 7) {
                hits = 200;
            } else if (ch == 11) {
                // The channel rises normally around code 8, then its counts double from code 11
                // on, to about 400 for 200 pulses. It therefore has a proper crossing and is
                // neither dead nor stuck.
                hits = std::round(ErfHits(code, 8, 0.9, 200)) * (code > 10 ? 2 : 1);
            }
            // The cast to int makes the text a whole count such as "200"; to_string of a double
            // would write decimals.
            values[static_cast<std::size_t>(ch)] = std::to_string(static_cast<int>(hits));
        }
        text += report_fixture::Line(std::to_string(code), values);
    }
    test_files::TempDir dir("report-flags");
    const std::string path = (dir / "flags.txt").string();
    test_files::WriteBytes(path, text);
    // Both passes read the same file; in the second, facts.pulses stays unset and the analysis has
    // to do without the pulse count.
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "pulses given" : "pulses fitted");
        report::FileFacts facts;
        if (given) {
            facts.pulses = 200;
        }
        report::AnalysedFile a;
        std::string reason;
        ASSERT_TRUE(report::AnalyseFile(path, facts, {}, a, reason)) << reason;
        // The loop below indexes the rows by channel, so a wrong count must end the test first.
        ASSERT_EQ(a.table.rows.size(), 16u);
        const std::size_t flagColumn = a.table.header.size() - 1;
        EXPECT_EQ(a.table.header[flagColumn], "flags");
        for (std::size_t ch = 0; ch < 16; ++ch) {
            const auto& row = a.table.rows[ch];
            const std::string expected = ch == 3    ? "dead"
                                         : ch == 7  ? "stuck"
                                         : ch == 11 ? "hot"
                                                    : "ok";
            // A hot channel may also have no fit: its plateau is not the pulse count.
            EXPECT_EQ(row[flagColumn].substr(0, expected.size()), expected) << "channel " << ch;
            // Column 2 holds the 50 % point and column 3 the width. Only good channels are sure to
            // have numbers there, and stod would throw on the "-" of a channel without a fit.
            // Channel 4, for example, must give 6.00 within 0.02.
            if (expected == "ok") {
                EXPECT_NEAR(std::stod(row[2]), 5 + 0.25 * static_cast<double>(ch), 0.02)
                    << "channel " << ch;
                EXPECT_NEAR(std::stod(row[3]), 0.9, 0.05) << "channel " << ch;
            } else if (expected != "hot") {
                EXPECT_EQ(row[2], "-") << "channel " << ch;  // no 50 % point for it
            }
        }
    }
}

}  // namespace
