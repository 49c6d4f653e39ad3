// The measurements of the stand, one row each: its number, its "-measurement" name, what it
// steps, which result containers go to the slot files and to the additional files, what the
// time window does in it, and how the report draws its slot files (the axes, the scale of
// the values, the pictures). Every program of the build reads it: the run (options, run
// sequence, the crate's table of procedures), pelorin-report (its table of analyses, its
// pictures) and pelorin-plan. It includes nothing of the program, so that they know the
// measurements without linking the crate.
//
// Every other table over the measurements (the crate's procedures in crate/CCrate.cpp, the
// report's analyses in report/analysis/Measurement.cpp) holds one entry per row, in the
// rows' order, and says so with OneEntryPerMeasurement: a row without its entries there
// does not compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace stand_crate {

// The measurements by their numbers: the number is the entry of CCrate::measurements and
// the index of the measurement's row below.
enum class Measurement : int32_t {
    kCountVsDac = 0,
    kOutOfWindowVsDac = 1,
    kTimeVsDac = 2,
    kCountVsTime = 3,
    kTimeVsDelay = 4,
    kOutOfWindowVsThresholdUp = 5,
    kOutOfWindowVsThresholdDown = 6,
    kPulseBurst = 7,
};

constexpr int32_t NumberOf(Measurement measurement) {
    return static_cast<int32_t>(measurement);
}

// The measurement a run measures when nothing says which.
inline constexpr Measurement kDefaultMeasurement = Measurement::kCountVsDac;

// The hits the TDC keeps per channel and pulse, as the crate sets it up for every
// measurement: no count in a result file's row is above this times the pulses.
inline constexpr short kHitsKeptPerPulse = 2;

// What a measurement steps from one point to the next.
enum class Stepped {
    kCode,       // a code from codeMin to codeMax by codeStep ("-codes"): DAC or delay code
    kThreshold,  // the threshold code between thresholdMin and thresholdMax ("-thresholds")
    kNothing,    // one setting, no scan
};

// Which container pair of a run goes to a pair of files (slot 1, slot 2).
enum class Results {
    kNone,        // no file
    kCounts,      // hit counts keyed by the point's code
    kMeans,       // mean hit times in ns keyed by the point's code
    kSpreads,     // RMS of the hit times in ns keyed by the point's code
    kHistograms,  // hit counts per time bin keyed by the bin's time in ns
};

// What the time window ("-time") does in a measurement.
enum class WindowUse {
    kInside,   // only the hits inside the window count or enter the times
    kOutside,  // only the hits outside the window count
    kUnused,   // the window plays no part
};

// How the values of the slot files are laid on their picture's axis.
enum class Scale {
    kLinear,
    kLog,  // counts over decades: hits outside the time window
};

// The pictures the report draws of each slot file: the file's own, and for some a second.
enum class Pictures {
    kNone,        // no slot file, no picture
    kOne,         // the values against the key
    kWithSpread,  // and the slot's channels side by side ("-spread"; S-curve fits)
    kWithMap,     // and a map of channel against key ("-map"; counts)
};

struct MeasurementRow {
    Measurement measurement;
    int32_t number;    // NumberOf(measurement): the entry of CCrate::measurements
    const char* name;  // the name "-measurement" takes
    Stepped stepped;
    Results slotFiles;        // written to slot1Name and slot2Name
    Results additionalFiles;  // written to add1Name and add2Name
    WindowUse window;
    const char* keyAxis;    // what the slot files' keys are, on their pictures' x axis
    const char* valueAxis;  // what their values are, on the y axis (counts: per point)
    Scale valueScale;
    Pictures pictures;
};

// A new measurement is its enumerator and its row here, its procedure (a member of CCrate in
// a file of its own) with its entry in the crate's table of procedures, and its entry in the
// report's table of analyses; docs/developing.md goes through it step by step.
inline constexpr MeasurementRow kMeasurements[] = {
    {Measurement::kCountVsDac, 0, "CountVsDac", Stepped::kCode, Results::kCounts, Results::kNone,
     WindowUse::kInside, "generator DAC code", "hits in the time window", Scale::kLinear,
     Pictures::kWithSpread},
    {Measurement::kOutOfWindowVsDac, 1, "OutOfWindowVsDac", Stepped::kCode, Results::kCounts,
     Results::kNone, WindowUse::kOutside, "generator DAC code", "hits outside the time window",
     Scale::kLog, Pictures::kWithMap},
    {Measurement::kTimeVsDac, 2, "TimeVsDac", Stepped::kCode, Results::kMeans, Results::kSpreads,
     WindowUse::kInside, "generator DAC code", "mean hit time (ns)", Scale::kLinear,
     Pictures::kOne},
    {Measurement::kCountVsTime, 3, "CountVsTime", Stepped::kNothing, Results::kHistograms,
     Results::kNone, WindowUse::kUnused, "hit time (ns)", "hits per bin", Scale::kLinear,
     Pictures::kOne},
    {Measurement::kTimeVsDelay, 4, "TimeVsDelay", Stepped::kCode, Results::kMeans,
     Results::kSpreads, WindowUse::kInside, "delay code", "mean hit time (ns)", Scale::kLinear,
     Pictures::kOne},
    {Measurement::kOutOfWindowVsThresholdUp, 5, "OutOfWindowVsThresholdUp", Stepped::kThreshold,
     Results::kCounts, Results::kNone, WindowUse::kOutside, "threshold DAC code",
     "hits outside the time window", Scale::kLog, Pictures::kWithMap},
    {Measurement::kOutOfWindowVsThresholdDown, 6, "OutOfWindowVsThresholdDown", Stepped::kThreshold,
     Results::kCounts, Results::kNone, WindowUse::kOutside, "threshold DAC code",
     "hits outside the time window", Scale::kLog, Pictures::kWithMap},
    {Measurement::kPulseBurst, 7, "PulseBurst", Stepped::kNothing, Results::kNone, Results::kNone,
     WindowUse::kUnused, "", "", Scale::kLinear, Pictures::kNone},
};

// The number of measurements: the rows of the table, and the entries of every table over it.
inline constexpr int kMeasurementCount = static_cast<int>(std::size(kMeasurements));

// Row i holds measurement number i, the number its enumerator's; a row writes slot files
// exactly when the report draws pictures of them.
constexpr bool RowsAreInOrder() {
    for (int i = 0; i < kMeasurementCount; ++i) {
        const MeasurementRow& row = kMeasurements[i];
        if (row.number != i || NumberOf(row.measurement) != i ||
            (row.slotFiles == Results::kNone) != (row.pictures == Pictures::kNone)) {
            return false;
        }
    }
    return true;
}
static_assert(RowsAreInOrder(),
              "each row of the measurement table stands at its number, which is its "
              "enumerator's, and draws pictures exactly when it writes slot files");
static_assert(NumberOf(kDefaultMeasurement) < kMeasurementCount,
              "the default measurement is a row of the table");

// The row of a measurement.
constexpr const MeasurementRow& RowOf(Measurement measurement) {
    return kMeasurements[NumberOf(measurement)];
}

// Whether a table over the measurements (the crate's procedures, the report's analyses)
// holds one entry per row of the measurement table, entry i for measurement i. Each entry
// names its measurement (a member `measurement`), so that an entry out of place shows.
template <typename Entry, std::size_t kEntries>
constexpr bool OneEntryPerMeasurement(const Entry (&entries)[kEntries]) {
    if (kEntries != std::size(kMeasurements)) {
        return false;
    }
    for (std::size_t i = 0; i < kEntries; ++i) {
        if (entries[i].measurement != kMeasurements[i].measurement) {
            return false;
        }
    }
    return true;
}

// The row of the measurement named exactly so (letter case included), or null.
const MeasurementRow* FindMeasurement(const char* name);
// The row of measurement number, or null when the table has no such number.
const MeasurementRow* MeasurementNumber(int32_t number);
// Every name of the table in its order, separated by ", ".
std::string MeasurementNames();

}  // namespace stand_crate
