/*
 * Ties each measurement to its name and to the content of its result files through one table,
 * kRows, which the lookups by measurement and by name search from the top. DefaultFor goes the
 * other way without the table, because content alone does not settle the measurement: CountVsDac
 * and OutOfWindowVsDac both hold kCounts.
 */
#include "report/Measurement.h"

namespace report {
namespace {

struct Row {
    Measurement measurement;
    const char* name;
    Content content;
};

const Row kRows[] = {
    {Measurement::kCountVsDac, "CountVsDac", Content::kCounts},
    {Measurement::kTimeVsDac, "TimeVsDac", Content::kTimes},
    {Measurement::kTimeVsDelay, "TimeVsDelay", Content::kTimes},
    {Measurement::kCountVsTime, "CountVsTime", Content::kHistogram},
    {Measurement::kOutOfWindowVsDac, "OutOfWindowVsDac", Content::kCounts},
    {Measurement::kOutOfWindowVsThresholdUp, "OutOfWindowVsThresholdUp", Content::kCounts},
    {Measurement::kOutOfWindowVsThresholdDown, "OutOfWindowVsThresholdDown", Content::kCounts},
};

const Row& RowOf(Measurement measurement) {
    for (const Row& row : kRows) {
        if (row.measurement == measurement) {
            return row;
        }
    }
    // A measurement without a row is read as the first row, CountVsDac with kCounts, so a new enum
    // value needs its own row above.
    return kRows[0];
}

}  // namespace

const char* MeasurementName(Measurement measurement) {
    return RowOf(measurement).name;
}

std::optional<Measurement> MeasurementNamed(const std::string& name) {
    for (const Row& row : kRows) {
        // Compares the text exactly, so "countvsdac" finds nothing.
        if (name == row.name) {
            return row.measurement;
        }
    }
    return std::nullopt;
}

std::string MeasurementNames() {
    std::string names;
    for (const Row& row : kRows) {
        if (!names.empty()) {
            names += ", ";
        }
        names += row.name;
    }
    return names;
}

Content ContentOf(Measurement measurement) {
    return RowOf(measurement).content;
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
