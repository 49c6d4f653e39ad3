// The measurements whose result files the report reads, and what is known of one input file
// beyond its own text.
#pragma once

#include <optional>
#include <string>

#include "report/ResultFile.h"

namespace report {

enum class Measurement {
    kCountVsDac,
    kTimeVsDac,
    kTimeVsDelay,
    kCountVsTime,
    kOutOfWindowVsDac,
    kOutOfWindowVsThresholdUp,
    kOutOfWindowVsThresholdDown,
};

// The program's name of the measurement ("CountVsDac", ...).
const char* MeasurementName(Measurement measurement);
// The measurement of that name; nothing for a name the report does not know.
std::optional<Measurement> MeasurementNamed(const std::string& name);
// The names the report knows, separated by ", ", for messages.
std::string MeasurementNames();
// What the slot files of the measurement hold.
Content ContentOf(Measurement measurement);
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
