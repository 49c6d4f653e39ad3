// Figures that no noise hit and no rounding at a boundary can move: a time scan's mean time
// that rests on noise, the count flags exactly at their limits, the median of an even number
// of channels, the histogram's "near" at its edge, a fit that runs out of evaluations, and a
// file of nothing but zeros.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "AnalysedFixture.h"
#include "ReportFixtures.h"
#include "report/analysis/Analysis.h"
#include "report/analysis/SCurveFit.h"
#include "report/analysis/SlotSummary.h"
#include "support/TestFiles.h"

namespace {

using report_fixture::ErfHits;
using report_fixture::Line;
using report_fixture::Same;

using report_fixture::Analysed;
using report_fixture::Cell;

// The simulated stand's case: channel 6 has one hit at 301 ns at code 1 (RMS 0), and its
// real hits from code 5 on, falling from 72 to 60 ns; code 5 is a single real hit.
// Channel 7 has a noise point inside its run: 140 ns at code 9, whose RMS is not 0.
TEST(TimeScan, AMeanTimeThatRestsOnNoiseSetsNoFigureAndIsListed) {
    std::string means;
    std::string rms;
    for (int code = 0; code <= 15; ++code) {
        auto values = Same("0.00");
        auto spreads = Same("0.00");
        if (code >= 5) {
            const double t = 72 - (code - 5) * 1.2;
            char text[16];
            std::snprintf(text, sizeof text, "%.2f", t);
            values.fill(text);
            spreads.fill("1.10");
            spreads[6] = code == 5 ? "0.00" : "1.10";
        }
        if (code == 1) {
            values[6] = "301.00";
        }
        if (code == 9) {
            values[7] = "140.00";
            spreads[7] = "30.00";
        }
        means += Line(std::to_string(code), values);
        rms += Line(std::to_string(code), spreads);
    }
    const report::AnalysedFile a = Analysed(means, {}, rms);
    ASSERT_EQ(a.measurement, report::Measurement::kTimeVsDac);
    // The walk of channel 6 is that of its real hits: 72.00 at code 5 to 60.00 at code 15.
    EXPECT_EQ(Cell(a, 6, "low_code"), "5");
    EXPECT_EQ(Cell(a, 6, "low_time_ns"), "72.00");
    EXPECT_EQ(Cell(a, 6, "high_time_ns"), "60.00");
    EXPECT_EQ(Cell(a, 6, "walk_ns"), "12.00");
    EXPECT_EQ(Cell(a, 6, "codes"), "11");
    EXPECT_EQ(Cell(a, 6, "noise_codes"), "1");
    ASSERT_EQ(a.walks[6].noise.size(), 1u);
    EXPECT_EQ(a.walks[6].noise[0].code, 1);
    EXPECT_EQ(a.walks[6].noise[0].mean, 301);
    EXPECT_NE(a.walks[6].noise[0].why.find("a single hit below the channel's rise"),
              std::string::npos)
        << a.walks[6].noise[0].why;
    // Channel 7's point far from its neighbours is left out; its walk is that of the rest.
    EXPECT_EQ(Cell(a, 7, "noise_codes"), "9");
    EXPECT_EQ(Cell(a, 7, "walk_ns"), "12.00");
    EXPECT_NE(a.walks[7].noise[0].why.find("ns from the "), std::string::npos);
    // Every other channel keeps all its codes.
    EXPECT_EQ(Cell(a, 0, "noise_codes"), "-");
    EXPECT_EQ(Cell(a, 0, "codes"), "11");
    // Listed under the summary, and counted.
    std::string printed;
    for (const std::string& line : report::SummaryLines(a)) {
        printed += line + "\n";
    }
    EXPECT_NE(printed.find("ch 6 code 1: 301.00 ns rests on noise ("), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("(noise_points): 2"), std::string::npos) << printed;
}

// Flags at their limits, with 1000 pulses, where 10 % above is exactly 1100: 1100 is not hot,
// 1101 is; exactly half the pulses (500) is not dead, 499 is.
TEST(CountFlags, ExactlyAtTheLimitsAndOneCountBeyond) {
    struct Case {
        const char* what;
        double top;  // the channel's plateau
        bool dead;
        bool hot;
    } cases[] = {
        {"10 % above the pulses", 1100, false, false},
        {"one count more", 1101, false, true},
        {"exactly half the pulses", 500, false, false},
        {"one count fewer", 499, true, false},
    };
    for (const Case& c : cases) {
        std::vector<report::SCurvePoint> points;
        for (int code = 0; code <= 15; ++code) {
            points.push_back({static_cast<double>(code), code < 8 ? 0 : c.top});
        }
        const report::CountFlags flags = report::FlagChannel(points, 1000);
        EXPECT_EQ(flags.dead, c.dead) << c.what;
        EXPECT_EQ(flags.hot, c.hot) << c.what;
        EXPECT_FALSE(flags.stuck) << c.what;
    }
}

// Without a pulse count a channel is judged against the slot's median plateau; with 16
// channels that is the mean of the 8th and 9th: here 1000 and 1200, so 1100. A channel at
// 1200 is then not hot, nor one at 1210 (exactly 10 % above), and one at 1211 is.
TEST(CountFlags, TheMedianOfSixteenChannelsIsTheMeanOfTheMiddleTwo) {
    std::string text;
    for (int code = 0; code <= 15; ++code) {
        std::array<std::string, 16> values;
        for (int ch = 0; ch < 16; ++ch) {
            const double top = ch == 15 ? 1211 : ch == 14 ? 1210 : ch < 8 ? 1000 : 1200;
            values[static_cast<std::size_t>(ch)] =
                std::to_string(std::lround(ErfHits(code, 7, 0.8, top)));
        }
        text += Line(std::to_string(code), values);
    }
    const report::AnalysedFile a = Analysed(text);
    EXPECT_DOUBLE_EQ(a.referencePulses, 1100);
    EXPECT_FALSE(a.flags[13].hot);
    EXPECT_FALSE(a.flags[14].hot);
    EXPECT_TRUE(a.flags[15].hot);
    EXPECT_DOUBLE_EQ(*report::Median({4, 1, 3, 2}), 2.5);
}

// With the default -near of 10 ns, a bin exactly 10 ns from the peak belongs to it and one
// 10.5 ns away does not.
TEST(Histogram, ABinExactlyAtNearBelongsToThePeakAndOneBeyondDoesNot) {
    std::string text;
    const struct {
        const char* time;
        const char* ch0;
        const char* ch1;
    } bins[] = {{"63.00", "100", "100"}, {"73.00", "10", "0"}, {"73.50", "0", "10"}};
    for (const auto& bin : bins) {
        auto values = Same("0");
        values[0] = bin.ch0;
        values[1] = bin.ch1;
        text += Line(bin.time, values);
    }
    const report::AnalysedFile a = Analysed(text);
    EXPECT_EQ(report::AnalysisSettings().nearNs, 10);
    EXPECT_EQ(Cell(a, 0, "far_percent"), "0.00");
    EXPECT_EQ(Cell(a, 1, "far_percent"), "9.09");  // 10 of 110
}

// A minimisation that stops at its evaluation limit is no result: "nofit".
TEST(SCurveFit, AFitThatStopsAtItsEvaluationLimitIsNoResult) {
    std::vector<report::SCurvePoint> points;
    for (int code = 0; code <= 15; ++code) {
        points.push_back({static_cast<double>(code), ErfHits(code, 7.3, 0.9, 1000)});
    }
    EXPECT_TRUE(report::FitSCurve(points, 1000.0).fitted);
    EXPECT_FALSE(report::FitSCurve(points, 1000.0, 1).fitted);
    EXPECT_FALSE(report::FitSCurve(points, std::nullopt, 2).fitted);
}

// A file of nothing but zeros is read and summarised: every channel dead, no figure, no
// crash; a time file of zeros has no hits at all.
TEST(SlotSummary, AFileOfZerosSaysSoAndFitsNothing) {
    std::string counts;
    std::string times;
    for (int code = 0; code <= 15; ++code) {
        counts += Line(std::to_string(code), Same("0"));
        times += Line(std::to_string(code), Same("0.00"));
    }
    report::FileFacts facts;
    facts.pulses = 100;
    const report::AnalysedFile a = Analysed(counts, facts);
    std::ostringstream out;
    report::PrintAligned(out, {a});
    EXPECT_NE(out.str().find("(half_code, DAC code): no channel has it"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("(dead_channels): 16"), std::string::npos) << out.str();
    const report::AnalysedFile b = Analysed(times);
    std::ostringstream tsv;
    report::PrintTsv(tsv, {b});
    EXPECT_NE(tsv.str().find("no_hit_channels\t16\t"), std::string::npos) << tsv.str();
    EXPECT_NE(tsv.str().find("walk_ns_mean\t-\tns"), std::string::npos) << tsv.str();
}

}  // namespace
