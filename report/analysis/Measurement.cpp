/*
 * Ties each measurement to one analysis in a table built at compile time, and answers lookups by
 * measurement, name or content from it and from the measurement table. Position is the key: a
 * measurement's number is its index, so the entries must stay in the other table's order, which
 * the static assertions guard together with the fit of files and pictures. The lists of
 * measurements and names, and the search by name, leave out entries without an analysis, while the
 * lookups by measurement still answer for them.
 */
#include "report/analysis/Measurement.h"

#include <algorithm>

namespace report {
namespace {

using stand_crate::Pictures;
using stand_crate::Results;
using stand_crate::RowOf;

// The report's table of analyses: one entry per row of the measurement table, in its order.
struct AnalysisEntry {
    Measurement measurement;
    Analysis analysis;
};

// AnalysisOf reads only the position of an entry; its measurement field serves the checks and the
// listing. kPulseBurst therefore keeps an entry although nothing analyses it.
constexpr AnalysisEntry kAnalyses[] = {
    {Measurement::kCountVsDac, Analysis::kSCurves},
    {Measurement::kOutOfWindowVsDac, Analysis::kNoise},
    {Measurement::kTimeVsDac, Analysis::kTimeWalk},
    {Measurement::kCountVsTime, Analysis::kPeak},
    {Measurement::kTimeVsDelay, Analysis::kDelayLine},
    {Measurement::kOutOfWindowVsThresholdUp, Analysis::kNoise},
    {Measurement::kOutOfWindowVsThresholdDown, Analysis::kNoise},
    {Measurement::kPulseBurst, Analysis::kNone},
};
static_assert(stand_crate::OneEntryPerMeasurement(kAnalyses),
              "the report's table of analyses needs one entry per row of the measurement table "
              "(crate/MeasurementTable.h), in its order");

// Means and spreads count as the same content, since both are times.
constexpr std::optional<Content> ContentOfResults(Results results) {
    switch (results) {
        case Results::kCounts:
            return Content::kCounts;
        case Results::kMeans:
        case Results::kSpreads:
            return Content::kTimes;
        case Results::kHistograms:
            return Content::kHistogram;
        case Results::kNone:
            break;
    }
    return std::nullopt;
}

// What an analysis reads, and the pictures it has the figures for.
constexpr std::optional<Content> ContentAnalysed(Analysis analysis) {
    switch (analysis) {
        case Analysis::kSCurves:
        case Analysis::kNoise:
            return Content::kCounts;
        case Analysis::kTimeWalk:
        case Analysis::kDelayLine:
            return Content::kTimes;
        case Analysis::kPeak:
            return Content::kHistogram;
        case Analysis::kNone:
            break;
    }
    return std::nullopt;
}

// The rule for kNone works both ways: a row without pictures must have no analysis, and an
// analysis needs a row with pictures.
constexpr bool Draws(Analysis analysis, Pictures pictures) {
    switch (pictures) {
        case Pictures::kNone:
            return analysis == Analysis::kNone;
        case Pictures::kOne:
            return analysis != Analysis::kNone;
        case Pictures::kWithSpread:
            // The spread of the slot's channels is that of their S-curve fits.
            return analysis == Analysis::kSCurves;
        case Pictures::kWithMap:
            // The map draws counts: channel against key.
            return ContentAnalysed(analysis) == Content::kCounts;
    }
    // Reached only by a value that no case names.
    return false;
}

// Each analysis reads the slot files its measurement writes, and has what its pictures draw;
// values on a log scale are counts outside the window, which the noise picture draws so.
constexpr bool AnalysesFitTheirRows() {
    for (const AnalysisEntry& entry : kAnalyses) {
        const MeasurementRow& row = RowOf(entry.measurement);
        // Two empty contents compare equal, so a row without slot files passes only with an
        // analysis that reads none. The log rule runs one way: a log scale demands the noise
        // analysis, but the noise analysis may also have another scale.
        if (ContentOfResults(row.slotFiles) != ContentAnalysed(entry.analysis) ||
            !Draws(entry.analysis, row.pictures) ||
            (row.valueScale == stand_crate::Scale::kLog && entry.analysis != Analysis::kNoise)) {
            return false;
        }
    }
    return true;
}
static_assert(AnalysesFitTheirRows(),
              "each analysis reads slot files of its measurement's kind and has the figures of "
              "its measurement's pictures; only the noise picture draws a log scale");

}  // namespace

std::vector<Measurement> Measurements() {
    std::vector<Measurement> all;
    for (const AnalysisEntry& entry : kAnalyses) {
        if (entry.analysis != Analysis::kNone) {
            all.push_back(entry.measurement);
        }
    }
    // Sorts by the order of the Analysis enumerators, so reordering those changes the lists shown.
    // Stability keeps table order within one analysis: kOutOfWindowVsDac moves from second to
    // fifth, still ahead of the two threshold scans.
    std::stable_sort(all.begin(), all.end(),
                     [](Measurement a, Measurement b) { return AnalysisOf(a) < AnalysisOf(b); });
    return all;
}

const char* MeasurementName(Measurement measurement) {
    return RowOf(measurement).name;
}

// The match is exact, including case.
std::optional<Measurement> MeasurementNamed(const std::string& name) {
    for (const Measurement measurement : Measurements()) {
        if (name == MeasurementName(measurement)) {
            return measurement;
        }
    }
    return std::nullopt;
}

std::string MeasurementNames() {
    std::string names;
    for (const Measurement measurement : Measurements()) {
        if (!names.empty()) {
            names += ", ";
        }
        names += MeasurementName(measurement);
    }
    return names;
}

std::optional<Content> ContentOf(Measurement measurement) {
    return ContentOfResults(RowOf(measurement).slotFiles);
}

Analysis AnalysisOf(Measurement measurement) {
    // The measurement's number must be that of a table row, as the index is used as it is.
    return kAnalyses[stand_crate::NumberOf(measurement)].analysis;
}

Measurement DefaultFor(Content content) {
    switch (content) {
        case Content::kTimes:
            return Measurement::kTimeVsDac;
        case Content::kHistogram:
            return Measurement::kCountVsTime;
        case Content::kCounts:
            break;
    }
    // Counts alone do not tell an S-curve scan from a noise scan, so a noise file is recognised
    // only when its measurement is given.
    return Measurement::kCountVsDac;
}

}  // namespace report
