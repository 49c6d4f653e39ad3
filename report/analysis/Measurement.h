// The measurements whose result files the report reads, and what is known of one input file
// beyond its own text. Their names and the kind of their slot files come from the crate's
// measurement table; the report's own table of analyses (Measurement.cpp) gives each one
// its analysis, and a row of the crate's table that writes slot files without a row there
// does not compile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/read/ResultFile.h"

namespace report {

// A measurement the report reads, by its number in the crate's measurement table.
enum class Measurement : std::int32_t {
    kCountVsDac = 0,
    kOutOfWindowVsDac = 1,
    kTimeVsDac = 2,
    kCountVsTime = 3,
    kTimeVsDelay = 4,
    kOutOfWindowVsThresholdUp = 5,
    kOutOfWindowVsThresholdDown = 6,
};

// How the report analyses a measurement's slot files.
enum class Analysis {
    kSCurves,    // counts per code: an S-curve fit per channel (50 % point, width)
    kTimeWalk,   // mean times per DAC code: the time walk
    kDelayLine,  // mean times per delay code: a straight line
    kPeak,       // hits per time bin: the peak of the histogram
    kNoise,      // counts outside the time window per code or threshold
};

// Every measurement the report reads, in the order of its table of analyses.
std::vector<Measurement> Measurements();
// The program's name of the measurement ("CountVsDac", ...), from the crate's table.
const char* MeasurementName(Measurement measurement);
// The measurement of that name; nothing for a name the report does not know.
std::optional<Measurement> MeasurementNamed(const std::string& name);
// The names the report knows, separated by ", ", for messages.
std::string MeasurementNames();
// What the slot files of the measurement hold, from the crate's table.
Content ContentOf(Measurement measurement);
// The analysis of the measurement's slot files.
Analysis AnalysisOf(Measurement measurement);
// The measurement a file is taken for when nothing else says which: counts are a count scan
// (S-curves), times a time-versus-DAC scan, time keys a hit-time histogram.
Measurement DefaultFor(Content content);

// What is known of one input file from elsewhere than its text: the command line, or the
// run record's line of the run that wrote the file. Unset fields are found from the file
// itself.
struct FileFacts {
    std::optional<Measurement> measurement;
    std::optional<long long> pulses;  // pulses per scan point
    std::string rmsPath;              // the RMS file that goes with a file of mean times
    std::string recordedBy;  // what the run record gave, and from which line; empty: nothing
};

}  // namespace report
