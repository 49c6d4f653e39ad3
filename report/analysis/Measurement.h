// The measurements whose result files the report reads, and what is known of one input file
// beyond its own text. The measurements, their names, what their files hold and how their
// pictures look are the rows of the measurement table (crate/MeasurementTable.h); the
// report's table of analyses (Measurement.cpp) gives each row its analysis, and a row
// without its entry there does not compile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crate/MeasurementTable.h"
#include "report/read/ResultFile.h"

namespace report {

// A measurement of the measurement table, and its row there.
using stand_crate::Measurement;
using stand_crate::MeasurementRow;
using stand_crate::RowOf;

// How the report analyses a measurement's slot files.
enum class Analysis {
    kSCurves,    // counts per code: an S-curve fit per channel (50 % point, width)
    kTimeWalk,   // mean times per DAC code: the time walk
    kDelayLine,  // mean times per delay code: a straight line
    kPeak,       // hits per time bin: the peak of the histogram
    kNoise,      // counts outside the time window per code or threshold
    kNone,       // no slot file: the report reads nothing of the measurement
};

// Every measurement the report reads (those that write slot files), in the order its help
// and messages name them: by their analysis (in the order above), then by the table's order.
std::vector<Measurement> Measurements();
// The program's name of the measurement ("CountVsDac", ...), from the measurement table.
const char* MeasurementName(Measurement measurement);
// The measurement of that name; nothing for a name the report does not read.
std::optional<Measurement> MeasurementNamed(const std::string& name);
// The names the report knows, separated by ", ", in the order of Measurements().
std::string MeasurementNames();
// What the slot files of the measurement hold, from the measurement table; nothing for a
// measurement that writes none.
std::optional<Content> ContentOf(Measurement measurement);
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
