// The scan-point loop that every stepped procedure shares, and the walks it steps. A
// procedure gives its walk (the first code or threshold, the last, the step), its work at
// one point and how a measured point is stored; the loop checks the stop request before
// each point, tells the observer of the scan and of every stored point, stores the point
// and steps to the next.
#pragma once

#include <cstdint>

#include "crate/CCrate.h"

namespace stand_crate {

// A 16-bit code or threshold from first while it has not passed last: upwards while it is
// at most last, raised by step after each point; downwards while it is at least last,
// lowered by step. The walk ends after the last value before the next one would leave the
// signed 16-bit range, instead of wrapping.
struct CodeWalk {
    using Key = int16_t;

    int16_t first;
    int16_t last;
    int16_t step;
    bool downwards;
    ScanQuantity quantity;

    int32_t Points() const {
        return downwards ? CCrate::PointsDown(first, last, step, INT16_MAX)
                         : CCrate::PointsUp(first, last, step, INT16_MIN);
    }
    bool Holds(int16_t code) const { return downwards ? code >= last : code <= last; }
    // False, with the code unchanged, when the scan has measured its last code.
    bool Step(int16_t& code) const {
        return CCrate::StepCode(code, downwards ? -static_cast<int>(step) : step);
    }
};

// The delay code from first while it is at most last, raised by step after each point. It
// is held in 32 bits, so that a scan up to the top of the 16-bit range ends after last
// instead of wrapping. A step that walks away from last is refused before the scan by the
// run sequence, as for every scan.
struct DelayWalk {
    using Key = int32_t;

    int32_t first;
    int32_t last;
    int32_t step;
    ScanQuantity quantity;

    int32_t Points() const { return CCrate::PointsUp(first, last, step, INT32_MIN); }
    bool Holds(int32_t code) const { return code <= last; }
    bool Step(int32_t& code) const {
        code += step;
        return true;
    }
};

template <typename Walk, typename Measure, typename Store>
bool CCrate::ScanPoints(const Walk& walk, typename Walk::Key& key, Measure&& measure,
                        Store&& store) {
    if (observer != nullptr) {
        observer->ScanSteps(walk.quantity);
    }
    ReportStart(walk.Points(), pulses);
    for (key = walk.first; walk.Holds(key);) {
        if (StopRequested()) {
            return false;
        }
        if (!measure(key)) {
            return false;
        }
        store(key);
        ReportPoint(key);
        if (!walk.Step(key)) {
            break;
        }
    }
    return true;
}

}  // namespace stand_crate
