#include "report/analysis/Measurement.h"

#include "crate/MeasurementTable.h"

namespace report {
namespace {

using stand_crate::kMeasurementCount;
using stand_crate::kMeasurements;
using stand_crate::Results;

// The report's table of analyses: one row per measurement whose slot files it reads, in the
// order its help and messages name them.
struct AnalysisRow {
    Measurement measurement;
    Analysis analysis;
};

constexpr AnalysisRow kAnalyses[] = {
    {Measurement::kCountVsDac, Analysis::kSCurves},
    {Measurement::kTimeVsDac, Analysis::kTimeWalk},
    {Measurement::kTimeVsDelay, Analysis::kDelayLine},
    {Measurement::kCountVsTime, Analysis::kPeak},
    {Measurement::kOutOfWindowVsDac, Analysis::kNoise},
    {Measurement::kOutOfWindowVsThresholdUp, Analysis::kNoise},
    {Measurement::kOutOfWindowVsThresholdDown, Analysis::kNoise},
};

constexpr Content ContentOfResults(Results results) {
    switch (results) {
        case Results::kMeans:
        case Results::kSpreads:
            return Content::kTimes;
        case Results::kHistograms:
            return Content::kHistogram;
        case Results::kCounts:
        case Results::kNone:
        default:
            return Content::kCounts;
    }
}

constexpr Content ContentAnalysed(Analysis analysis) {
    switch (analysis) {
        case Analysis::kTimeWalk:
        case Analysis::kDelayLine:
            return Content::kTimes;
        case Analysis::kPeak:
            return Content::kHistogram;
        case Analysis::kSCurves:
        case Analysis::kNoise:
        default:
            return Content::kCounts;
    }
}

constexpr int NumberOf(Measurement measurement) {
    return static_cast<int>(measurement);
}

// Each row of the table of analyses names a measurement of the crate's table that writes
// slot files of the kind its analysis reads.
constexpr bool AnalysesReadCrateMeasurements() {
    for (const AnalysisRow& row : kAnalyses) {
        const int number = NumberOf(row.measurement);
        if (number < 0 || number >= kMeasurementCount ||
            kMeasurements[number].slotFiles == Results::kNone ||
            ContentOfResults(kMeasurements[number].slotFiles) != ContentAnalysed(row.analysis)) {
            return false;
        }
    }
    return true;
}
static_assert(AnalysesReadCrateMeasurements(),
              "each analysis reads a measurement of the crate's table with slot files of its kind");

// Each measurement of the crate's table that writes slot files has its analysis, once.
constexpr bool EveryMeasurementAnalysedOnce() {
    for (int number = 0; number < kMeasurementCount; ++number) {
        int rows = 0;
        for (const AnalysisRow& row : kAnalyses) {
            rows += NumberOf(row.measurement) == number ? 1 : 0;
        }
        if (rows != (kMeasurements[number].slotFiles == Results::kNone ? 0 : 1)) {
            return false;
        }
    }
    return true;
}
static_assert(EveryMeasurementAnalysedOnce(),
              "a measurement of the crate's table that writes slot files needs its row in the "
              "report's table of analyses");

const AnalysisRow& RowOf(Measurement measurement) {
    for (const AnalysisRow& row : kAnalyses) {
        if (row.measurement == measurement) {
            return row;
        }
    }
    return kAnalyses[0];
}

}  // namespace

std::vector<Measurement> Measurements() {
    std::vector<Measurement> all;
    for (const AnalysisRow& row : kAnalyses) {
        all.push_back(row.measurement);
    }
    return all;
}

const char* MeasurementName(Measurement measurement) {
    return kMeasurements[NumberOf(RowOf(measurement).measurement)].name;
}

std::optional<Measurement> MeasurementNamed(const std::string& name) {
    for (const AnalysisRow& row : kAnalyses) {
        if (name == MeasurementName(row.measurement)) {
            return row.measurement;
        }
    }
    return std::nullopt;
}

std::string MeasurementNames() {
    std::string names;
    for (const AnalysisRow& row : kAnalyses) {
        if (!names.empty()) {
            names += ", ";
        }
        names += MeasurementName(row.measurement);
    }
    return names;
}

Content ContentOf(Measurement measurement) {
    return ContentOfResults(kMeasurements[NumberOf(RowOf(measurement).measurement)].slotFiles);
}

Analysis AnalysisOf(Measurement measurement) {
    return RowOf(measurement).analysis;
}

Measurement DefaultFor(Content content) {
    switch (content) {
        case Content::kTimes:
            return Measurement::kTimeVsDac;
        case Content::kHistogram:
            return Measurement::kCountVsTime;
        case Content::kCounts:
        default:
            return Measurement::kCountVsDac;
    }
}

}  // namespace report
