// What a scan tells the run sequence while it measures: how many points it will measure,
// each point it has stored and, inside a long point, the pulses fired so far. The run
// sequence streams rows to disk and draws the progress line from these calls; the crate
// itself prints nothing.
#pragma once

#include <cstdint>

namespace stand_crate {

// What a stepped scan steps from one point to the next: the key of each stored point is a
// value of it.
enum class ScanQuantity {
    kDacCode,    // the generator's first DAC code
    kDelayCode,  // the delay unit's code
    kThreshold,  // the threshold code, on the generator's second DAC
};

class ScanObserver {
  public:
    virtual ~ScanObserver() = default;
    // Before the first pulse: the points the scan will measure as it steps them, and the
    // pulses fired at each point.
    virtual void ScanStarted(int32_t points, int32_t pulsesPerPoint) = 0;
    // Just before ScanStarted, by a scan that steps a code or a threshold: what its points'
    // keys are. A scan at one setting does not call it.
    virtual void ScanSteps(ScanQuantity quantity) { (void)quantity; }
    // A point is finished and its rows, if it has any, are in the containers. pointsDone
    // counts the points finished so far (1 after the first); code is the point's key.
    virtual void PointStored(int32_t pointsDone, int32_t code) = 0;
    // Inside a long point, now and then: the pulses fired so far at the current point.
    virtual void PulsesFired(int32_t pulsesDone) = 0;
    // A module did not answer as it should, found while the scan goes on: module names it
    // ("TDC", "generator", "threshold module"), station is its CAMAC station, what says
    // what did not answer. Told once per module and scan; the scan goes on as it would.
    virtual void NotAnswering(const char* module, int32_t station, const char* what) {
        (void)module;
        (void)station;
        (void)what;
    }
    // Before the first pulse, the scan waits for a module: module and station name it, what
    // says what it waits for, mostMilliseconds how long at most. A stop request ends the
    // wait within a tenth of a second.
    virtual void Waiting(const char* module, int32_t station, const char* what,
                         int32_t mostMilliseconds) {
        (void)module;
        (void)station;
        (void)what;
        (void)mostMilliseconds;
    }
    // A unit the scan loads cannot be reached at all: module names it, what says which
    // library or driver is missing. The scan goes on as it would, but what it measures is
    // not what the unit would have set.
    virtual void Unavailable(const char* module, const char* what) {
        (void)module;
        (void)what;
    }
};

}  // namespace stand_crate
