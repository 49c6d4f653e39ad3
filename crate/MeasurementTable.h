// The measurements of the stand, one row each: its number in the crate's table of
// procedures, its "-measurement" name, the procedure, what it steps, which result
// containers go to the slot files and to the additional files, and what the time window does
// in it. Everything that asks
// "which measurement is this?" reads a row of this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "crate/CCrate.h"

namespace stand_crate {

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

struct MeasurementRow {
    int32_t number;               // entry of CCrate::measurements
    const char* name;             // the name "-measurement" takes
    void (CCrate::*procedure)();  // the procedure the entry runs
    Stepped stepped;
    Results slotFiles;        // written to slot1Name and slot2Name
    Results additionalFiles;  // written to add1Name and add2Name
    WindowUse window;
};

// A new measurement is a row here, its procedure in CCrate, kMeasurementCount raised by one
// (CCrate.h) and its row in the report's table of analyses.
inline constexpr MeasurementRow kMeasurements[] = {
    {0, "CountVsDac", &CCrate::CountVsDac, Stepped::kCode, Results::kCounts, Results::kNone,
     WindowUse::kInside},
    {1, "OutOfWindowVsDac", &CCrate::OutOfWindowVsDac, Stepped::kCode, Results::kCounts,
     Results::kNone, WindowUse::kOutside},
    {2, "TimeVsDac", &CCrate::TimeVsDac, Stepped::kCode, Results::kMeans, Results::kSpreads,
     WindowUse::kInside},
    {3, "CountVsTime", &CCrate::CountVsTime, Stepped::kNothing, Results::kHistograms,
     Results::kNone, WindowUse::kUnused},
    {4, "TimeVsDelay", &CCrate::TimeVsDelay, Stepped::kCode, Results::kMeans, Results::kSpreads,
     WindowUse::kInside},
    {5, "OutOfWindowVsThresholdUp", &CCrate::OutOfWindowVsThresholdUp, Stepped::kThreshold,
     Results::kCounts, Results::kNone, WindowUse::kOutside},
    {6, "OutOfWindowVsThresholdDown", &CCrate::OutOfWindowVsThresholdDown, Stepped::kThreshold,
     Results::kCounts, Results::kNone, WindowUse::kOutside},
    {7, "PulseBurst", &CCrate::PulseBurst, Stepped::kNothing, Results::kNone, Results::kNone,
     WindowUse::kUnused},
};

static_assert(std::size(kMeasurements) == static_cast<std::size_t>(kMeasurementCount),
              "kMeasurementCount (crate/CCrate.h) must be the number of rows of this table: "
              "the crate's table of procedures has one entry per row");

// Row i holds measurement number i: the number is the index into the crate's table.
constexpr bool NumbersAreIndices() {
    for (int i = 0; i < kMeasurementCount; ++i) {
        if (kMeasurements[i].number != i) {
            return false;
        }
    }
    return true;
}
static_assert(NumbersAreIndices(), "each row of the measurement table stands at its number");

// The row of the measurement named exactly so (letter case included), or null.
const MeasurementRow* FindMeasurement(const char* name);
// The row of measurement number, or null when the table has no such number.
const MeasurementRow* MeasurementNumber(int32_t number);
// Every name of the table in its order, separated by ", ".
std::string MeasurementNames();

}  // namespace stand_crate
