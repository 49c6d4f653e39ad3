// The report knows the measurements by the program's own names and file contents: every
// measurement whose slot files it reads is a row of the crate's table, with the same kind of
// slot file, and every row of that table that writes slot files is one the report reads,
// analyses and draws as that measurement.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ReportBench.h"
#include "crate/MeasurementTable.h"
#include "report/analysis/Analysis.h"
#include "report/analysis/Measurement.h"
#include "report/render/Plot.h"

namespace {

std::optional<report::Content> ContentOfRow(const stand_crate::MeasurementRow& row) {
    switch (row.slotFiles) {
        case stand_crate::Results::kCounts:
            return report::Content::kCounts;
        case stand_crate::Results::kMeans:
        case stand_crate::Results::kSpreads:
            return report::Content::kTimes;
        case stand_crate::Results::kHistograms:
            return report::Content::kHistogram;
        case stand_crate::Results::kNone:
            break;
    }
    return std::nullopt;
}

TEST(Measurements, TheReportReadsEveryMeasurementThatWritesSlotFilesUnderItsName) {
    int read = 0;
    for (const stand_crate::MeasurementRow& row : stand_crate::kMeasurements) {
        const std::optional<report::Content> content = ContentOfRow(row);
        const std::optional<report::Measurement> known = report::MeasurementNamed(row.name);
        ASSERT_EQ(known.has_value(), content.has_value()) << row.name;
        if (known) {
            ++read;
            EXPECT_STREQ(report::MeasurementName(*known), row.name);
            EXPECT_EQ(report::ContentOf(*known), *content) << row.name;
        }
    }
    // And nothing beyond the table: the report's names are the table's.
    int names = 1;
    for (const char c : report::MeasurementNames()) {
        names += c == ',' ? 1 : 0;
    }
    EXPECT_EQ(names, read);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// What the report makes of a measurement's slot file: the columns of its table (which
// analysis read it), the units of its figures, the axes of its first picture and which
// pictures it draws.
struct ReportOfRow {
    std::vector<std::string> header;
    std::vector<std::string> units;
    std::string xLabel;  // empty: the picture sets none (a histogram's panels)
    std::string yLabel;
    std::vector<std::string> pictures;  // file names, in the order the script draws them
};

const std::vector<std::string> kNoiseHeader = {"file",           "ch",
                                               "codes",          "low_code",
                                               "low_per_pulse",  "high_code",
                                               "high_per_pulse", "mean_per_pulse",
                                               "half_at_code",   "free_from_code"};
const std::string kNoiseAxis = "hits outside the time window (30 pulses per point)";

// Every measurement of the table, as the report reads its slot files; nothing for one that
// writes none.
const std::map<std::string, std::optional<ReportOfRow>> kReportOf = {
    {"CountVsDac",
     ReportOfRow{{"file", "ch", "half_code", "width_code", "plateau", "chi2_ndf", "flags"},
                 {"DAC code", "DAC code", ""},
                 "generator DAC code",
                 "hits in the time window (30 pulses per point)",
                 {"s_1.png", "s_1-spread.png"}}},
    {"OutOfWindowVsDac", ReportOfRow{kNoiseHeader,
                                     {"hits per pulse", "DAC code"},
                                     "generator DAC code",
                                     kNoiseAxis,
                                     {"s_1.png", "s_1-map.png"}}},
    {"TimeVsDac", ReportOfRow{{"file", "ch", "codes", "low_code", "low_time_ns", "high_code",
                               "high_time_ns", "walk_ns", "median_rms_ns", "noise_codes"},
                              {"ns", "ns"},
                              "generator DAC code",
                              "mean hit time (ns)",
                              {"s_1.png"}}},
    {"CountVsTime",
     ReportOfRow{{"file", "ch", "hits", "peak_ns", "mean_ns", "rms_ns", "far_percent"},
                 {"ns", "ns", "%"},
                 "",
                 "",
                 {"s_1.png"}}},
    {"TimeVsDelay", ReportOfRow{{"file", "ch", "codes", "slope_ns_per_code", "offset_ns",
                                 "max_dev_ns", "median_rms_ns"},
                                {"ns per code", "ns"},
                                "delay code",
                                "mean hit time (ns)",
                                {"s_1.png"}}},
    {"OutOfWindowVsThresholdUp", ReportOfRow{kNoiseHeader,
                                             {"hits per pulse", "threshold code"},
                                             "threshold DAC code",
                                             kNoiseAxis,
                                             {"s_1.png", "s_1-map.png"}}},
    {"OutOfWindowVsThresholdDown", ReportOfRow{kNoiseHeader,
                                               {"hits per pulse", "threshold code"},
                                               "threshold DAC code",
                                               kNoiseAxis,
                                               {"s_1.png", "s_1-map.png"}}},
    {"PulseBurst", std::nullopt},
};

// The value of the first line of script that starts with command, unquoted.
std::string FirstSet(const std::string& script, const std::string& command) {
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(command + " '", 0) == 0 && line.size() > command.size() + 2) {
            return line.substr(command.size() + 2, line.size() - command.size() - 3);
        }
    }
    return "";
}

std::vector<std::string> PicturesDrawn(const std::string& script) {
    std::vector<std::string> pictures;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("set output '", 0) == 0) {
            pictures.push_back(fs::path(line.substr(12, line.size() - 13)).filename().string());
        }
    }
    return pictures;
}

// Each row of the measurement table run on the simulated stand, as the run's tests run it;
// the report reads slot 1's file (with its RMS file) as the measurement the row is, and
// analyses, labels and draws it as that measurement and no other.
TEST(Measurements, EachRowOfTheTableIsAnalysedAndDrawnAsItsOwnMeasurement) {
    for (const stand_crate::MeasurementRow& row : stand_crate::kMeasurements) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(kReportOf.count(row.name), 1U) << "a measurement the test does not know";
        const std::optional<ReportOfRow>& expected = kReportOf.at(row.name);
        const std::optional<report::Measurement> known = report::MeasurementNamed(row.name);
        ASSERT_EQ(known.has_value(), expected.has_value());
        if (!known) {
            continue;
        }
        const report_bench::Bench bench("rows");
        // Threshold 0: noise on every channel, so that every scan has hits to draw.
        const e2e::Started run =
            bench.Run(std::string("-measurement ") + row.name +
                      " -files s_slot.txt -files_add a_slot.txt -codes 4 7 1 "
                      "-thresholds 0 40 20 -threshold 0 -time 0 250 -pulses 30");
        ASSERT_EQ(run.status, 0) << run.err;
        report::FileFacts facts;
        facts.measurement = known;
        facts.pulses = 30;
        if (row.additionalFiles == stand_crate::Results::kSpreads) {
            facts.rmsPath = (bench.Work() / "a_1.txt").string();
        }
        report::AnalysedFile analysed;
        std::string reason;
        ASSERT_TRUE(
            report::AnalyseFile((bench.Work() / "s_1.txt").string(), facts, {}, analysed, reason))
            << reason;
        EXPECT_EQ(analysed.table.header, expected->header);
        std::vector<std::string> units;
        for (const report::ChannelFigure& figure : analysed.figures) {
            units.push_back(figure.unit);
        }
        EXPECT_EQ(units, expected->units);

        const report::PlotFiles files =
            report::PlotNames({analysed}, bench.Work().string()).front();
        std::string script;
        ASSERT_TRUE(report::GnuplotScript(analysed, files, script, reason)) << reason;
        EXPECT_EQ(FirstSet(script, "set xlabel"), expected->xLabel);
        EXPECT_EQ(FirstSet(script, "set ylabel"), expected->yLabel);
        EXPECT_EQ(PicturesDrawn(script), expected->pictures);
        std::vector<std::string> named = {fs::path(files.picture).filename().string()};
        if (!files.second.empty()) {
            named.push_back(fs::path(files.second).filename().string());
        }
        EXPECT_EQ(named, expected->pictures) << "the pictures' names are the ones it draws";
    }
}

}  // namespace
