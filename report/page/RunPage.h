// What a watcher's page says of a run: how far it is, the time it has left and how it ended,
// from the run's state file.
#pragma once

#include <string>

#include "record/RunStateFile.h"

namespace report {

// A time span as a reader says it: "less than a second", "40 s", "3 min 20 s", "2 h 5 min".
std::string Duration(double seconds);

// The text with its first letter a capital, to begin a sentence.
std::string Capitalized(std::string text);

#if defined(PELORIN_WITH_RECORD)
// How far the scan is: "point 410 of 2048", with the pulses of the point being measured
// where the run counts them ("point 0 of 1, 5000 of 100000 pulses into the next"); "before
// its first point" when the scan has not started.
std::string HowFar(const RunStateRead& state);

// The time the scan has left by its pace so far, "about 3 min 20 s left"; empty when it
// cannot be told yet (no point or pulse counted, or a scan without an end of its own).
std::string TimeLeft(const RunStateRead& state);

// How the run ended: "run 5 completed 2048 of 2048 points (status 0)", "run 5 was stopped
// after 1054 of 2048 points (status 130: stopped by the operator)", a stand fault, files not
// written; gone: the run is gone without saying (killed, or its computer stopped), after
// the points its last count gave.
std::string HowItEnded(const RunStateRead& state, bool gone);
#endif

}  // namespace report
