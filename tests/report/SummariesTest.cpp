// The summaries of the time scans, the delay scan, the histogram and the out-of-window
// counts, on small result files made up for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalysedFixture.h"
#include "ReportFixtures.h"
#include "report/analysis/Analysis.h"
#include "support/TestFiles.h"

namespace {

using report_fixture::Line;
using report_fixture::Same;

using report_fixture::Analysed;
using report_fixture::Cell;

TEST(TimeScan, WalkBetweenTheLowestAndHighestCodeWithHitsAndTheMedianRms) {
    // Channel 0: hits from code 4 on, times falling; codes 2 and 3 written 0.00 (no hits).
    // Channel 1: hits only at code 3, in the middle of missing cells. Channel 2: no hits.
    // Channel 3: a missing cell inside the scan. The other channels: one time everywhere.
    struct Point {
        int code;
        const char* ch0;
        const char* ch1;
        const char* ch3;
        const char* rms0;
    } points[] = {{2, "0.00", "0.00", "70.00", "0.00"},
                  {3, "0.00", "75.25", "69.00", "0.00"},
                  {4, "72.50", "0.00", "0.00", "1.10"},
                  {5, "68.00", "0.00", "67.00", "0.60"},
                  {6, "66.75", "0.00", "66.50", "0.50"}};
    std::string means;
    std::string rms;
    for (const Point& p : points) {
        auto values = Same("61.00");
        values[0] = p.ch0;
        values[1] = p.ch1;
        values[2] = "0.00";
        values[3] = p.ch3;
        means += Line(std::to_string(p.code), values);
        auto spreads = Same("0.40");
        spreads[0] = p.rms0;
        rms += Line(std::to_string(p.code), spreads);
    }
    const report::AnalysedFile a = Analysed(means, {}, rms);
    EXPECT_EQ(a.measurement, report::Measurement::kTimeVsDac);  // taken from the content
    EXPECT_EQ(Cell(a, 0, "codes"), "3");
    EXPECT_EQ(Cell(a, 0, "low_code"), "4");
    EXPECT_EQ(Cell(a, 0, "low_time_ns"), "72.50");
    EXPECT_EQ(Cell(a, 0, "high_code"), "6");
    EXPECT_EQ(Cell(a, 0, "high_time_ns"), "66.75");
    EXPECT_EQ(Cell(a, 0, "walk_ns"), "5.75");
    EXPECT_EQ(Cell(a, 0, "median_rms_ns"), "0.60");  // of 1.10, 0.60, 0.50; not of the 0.00s

    EXPECT_EQ(Cell(a, 1, "codes"), "1");
    EXPECT_EQ(Cell(a, 1, "low_time_ns"), "75.25");
    EXPECT_EQ(Cell(a, 1, "walk_ns"), "0.00");

    EXPECT_EQ(Cell(a, 2, "codes"), "0");
    EXPECT_EQ(Cell(a, 2, "low_time_ns"), "-");
    EXPECT_EQ(Cell(a, 2, "walk_ns"), "-");
    EXPECT_EQ(Cell(a, 2, "median_rms_ns"), "-");

    EXPECT_EQ(Cell(a, 3, "codes"), "4");
    EXPECT_EQ(Cell(a, 3, "low_time_ns"), "70.00");
    EXPECT_EQ(Cell(a, 3, "high_time_ns"), "66.50");
    EXPECT_EQ(Cell(a, 3, "walk_ns"), "3.50");

    EXPECT_EQ(Cell(a, 9, "walk_ns"), "0.00");
    EXPECT_EQ(Cell(a, 9, "median_rms_ns"), "0.40");
}

TEST(TimeScan, WithoutAnRmsFileTheMedianRmsIsNotKnown) {
    std::string means = Line("0", Same("65.00")) + Line("1", Same("64.00"));
    const report::AnalysedFile a = Analysed(means);
    EXPECT_EQ(Cell(a, 0, "walk_ns"), "1.00");
    EXPECT_EQ(Cell(a, 0, "median_rms_ns"), "-");
}

TEST(DelayScan, SlopePerCodeAndTheLargestDeviationFromTheLine) {
    // Channel 0: 20 ns + 0.75 ns per code, code 5 off the line by +0.6 ns; codes 16 and 17 set
    // no tap and give no hit (0.00). Channel 1: only one code with hits: no line.
    std::string means;
    for (int code = 0; code <= 17; ++code) {
        auto values = Same("0.00");
        if (code <= 15) {
            const double t = 20 + 0.75 * code + (code == 5 ? 0.6 : 0);
            char text[16];
            std::snprintf(text, sizeof text, "%.2f", t);
            values[0] = text;
            std::snprintf(text, sizeof text, "%.2f", 80 + 0.5 * code);
            values[2] = text;
        }
        if (code == 4) {
            values[1] = "33.00";
        }
        means += Line(std::to_string(code), values);
    }
    report::FileFacts facts;
    facts.measurement = report::Measurement::kTimeVsDelay;
    const report::AnalysedFile a = Analysed(means, facts);
    EXPECT_EQ(Cell(a, 0, "codes"), "16");
    // The least-squares line of 16 points with one raised by 0.6: slope and offset move a
    // little, the deviation of the raised point stays a little below 0.6.
    EXPECT_NEAR(std::stod(Cell(a, 0, "slope_ns_per_code")), 0.75, 0.01);
    EXPECT_NEAR(std::stod(Cell(a, 0, "max_dev_ns")), 0.6, 0.06);
    EXPECT_NEAR(a.lines[0].slope, 0.75 + 0.6 * (5 - 7.5) / 340, 1e-3);
    EXPECT_EQ(Cell(a, 1, "codes"), "1");
    EXPECT_EQ(Cell(a, 1, "slope_ns_per_code"), "-");
    EXPECT_EQ(Cell(a, 2, "slope_ns_per_code"), "0.500");
    EXPECT_EQ(Cell(a, 2, "offset_ns"), "80.00");
    EXPECT_EQ(Cell(a, 2, "max_dev_ns"), "0.00");
    EXPECT_EQ(Cell(a, 3, "codes"), "0");
}

TEST(Histogram, PeakMeanRmsAndTheShareFarFromThePeak) {
    // Channel 0: 40 + 100 + 60 hits at 64.0, 64.5, 65.0 ns, 8 after-pulses at 130 ns and 2
    // noise hits at 510 ns. Channel 1: nothing.
    std::string text;
    const struct {
        const char* time;
        const char* hits;
    } bins[] = {
        {"64.00", "40"}, {"64.50", "100"}, {"65.00", "60"}, {"130.00", "8"}, {"510.50", "2"}};
    for (const auto& bin : bins) {
        auto values = Same("0");
        values[0] = bin.hits;
        text += Line(bin.time, values);
    }
    const report::AnalysedFile a = Analysed(text);
    EXPECT_EQ(a.measurement, report::Measurement::kCountVsTime);
    EXPECT_EQ(Cell(a, 0, "hits"), "210");
    EXPECT_EQ(Cell(a, 0, "peak_ns"), "64.50");
    const double mean = (40 * 64.0 + 100 * 64.5 + 60 * 65.0) / 200;
    const double rms =
        std::sqrt((40 * (64.0 - mean) * (64.0 - mean) + 100 * (64.5 - mean) * (64.5 - mean) +
                   60 * (65.0 - mean) * (65.0 - mean)) /
                  200);
    EXPECT_NEAR(std::stod(Cell(a, 0, "mean_ns")), mean, 0.005);
    EXPECT_NEAR(std::stod(Cell(a, 0, "rms_ns")), rms, 0.005);
    EXPECT_EQ(Cell(a, 0, "far_percent"), "4.76");  // 10 of 210
    EXPECT_EQ(Cell(a, 1, "hits"), "0");
    EXPECT_EQ(Cell(a, 1, "peak_ns"), "-");

    // A wider "near" takes the after-pulses into the peak.
    report::AnalysisSettings wide;
    wide.nearNs = 100;
    const report::AnalysedFile b = Analysed(text, {}, "", wide);
    EXPECT_EQ(Cell(b, 0, "far_percent"), "0.95");  // 2 of 210
}

TEST(OutOfWindow, NoiseRatePerPulseAndWhereItHalves) {
    // A threshold scan from 0 to 60 in steps of 20: channel 0 falls 400, 200, 100, 50 hits;
    // channel 1 never halves; channel 2 is quiet.
    std::string text;
    const char* ch0[] = {"400", "200", "100", "50"};
    const char* ch1[] = {"10", "9", "8", "7"};
    for (int i = 0; i < 4; ++i) {
        auto values = Same("0");
        values[0] = ch0[i];
        values[1] = ch1[i];
        text += Line(std::to_string(20 * i), values);
    }
    report::FileFacts facts;
    facts.measurement = report::Measurement::kOutOfWindowVsThresholdUp;
    facts.pulses = 1000;
    const report::AnalysedFile a = Analysed(text, facts);
    EXPECT_EQ(Cell(a, 0, "low_code"), "0");
    EXPECT_EQ(Cell(a, 0, "low_per_pulse"), "0.40000");
    EXPECT_EQ(Cell(a, 0, "high_code"), "60");
    EXPECT_EQ(Cell(a, 0, "high_per_pulse"), "0.05000");
    EXPECT_EQ(Cell(a, 0, "mean_per_pulse"), "0.18750");
    EXPECT_EQ(Cell(a, 0, "half_at_code"), "20.0");
    EXPECT_EQ(Cell(a, 1, "half_at_code"), "-");
    EXPECT_EQ(Cell(a, 2, "low_per_pulse"), "0.00000");
    EXPECT_EQ(Cell(a, 2, "half_at_code"), "-");

    // A descending scan (keys from high to low) gives the same summary; without the pulse
    // count the columns are hits per point.
    std::string down;
    for (int i = 3; i >= 0; --i) {
        auto values = Same("0");
        values[0] = ch0[i];
        down += Line(std::to_string(20 * i), values);
    }
    facts.measurement = report::Measurement::kOutOfWindowVsThresholdDown;
    facts.pulses.reset();
    const report::AnalysedFile b = Analysed(down, facts);
    EXPECT_EQ(Cell(b, 0, "low_hits"), "400.0");
    EXPECT_EQ(Cell(b, 0, "high_hits"), "50.0");
    EXPECT_EQ(Cell(b, 0, "half_at_code"), "20.0");
}

}  // namespace
