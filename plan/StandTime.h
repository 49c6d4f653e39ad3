// How long a run keeps the stand busy, worked out before it starts from what its
// measurement does on the dataway: every CAMAC action (a single action, or one word of a
// block transfer, the word that ends it included) and every write to the delay unit's port
// takes about a microsecond, and the action sequences' fixed waits are added. The readout of
// a pulse is counted with every one of the 32 channels answering once, the most a pulse of
// the chips gives: a channel that does not fire makes the run shorter, so the figure is what
// the run takes at most, and near what a scan on its plateau takes.
#pragma once

#include <cstdint>
#include <string>

#include "crate/MeasurementTable.h"
#include "crate/RunParameters.h"

namespace plan {

// One dataway action or port write, in seconds.
inline constexpr double kActionSeconds = 1e-6;
// The channels that answer a pulse at most: both chips' sixteen.
inline constexpr int kChannelsAnswering = 32;

struct StandTime {
    int64_t points = 0;          // the points the scan measures
    int64_t pulsesPerPoint = 0;  // what each point fires
    int64_t actions = 0;         // dataway actions and port writes in all
    double waitSeconds = 0;      // the fixed waits of the action sequences
    double Seconds() const { return static_cast<double>(actions) * kActionSeconds + waitSeconds; }
};

// The stand time of a run of the measurement with these settings. A scan whose step never
// reaches its end (the run refuses it) has no points.
StandTime EstimateStandTime(const stand_crate::MeasurementRow& row, const RunParameters& p);

// The actions one run of the measurement makes before its first point, per point (besides
// its pulses) and per pulse with no hit; each hit read adds one. For the tests, which hold
// these figures to the actions the simulated stand counts.
struct ActionFigures {
    int64_t perRun;
    int64_t perPoint;
    int64_t perPulse;
};
ActionFigures ActionsOf(const stand_crate::MeasurementRow& row);

// A time in seconds as the plan says it: "0:00:12", "1:02:03"; rounded up to whole seconds,
// so that a short step never shows as nothing.
std::string Clock(double seconds);

}  // namespace plan
