#include "plan/StandTime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "crate/CCrate.h"

namespace plan {
namespace {

// How a measurement walks its points.
enum class Walk {
    kCodes,           // -codes, a 16-bit code upwards
    kDelayCodes,      // -codes, the delay code upwards
    kThresholdsUp,    // -thresholds from min upwards
    kThresholdsDown,  // -thresholds from max downwards
    kOnePoint,        // one setting
};

// What one run of a measurement puts on the dataway, counted from its action sequence:
// before the first point, the TDC's preparation (dataway initialise and clear, branch, the
// set-up's reads and writes, clear and enable) and the modules' settings; at each point the
// generator's DACs and control register, its arming pulse and the TDC's clear and enable (a
// DAC scan), the threshold (a threshold scan) or the forty bits clocked into the delay unit;
// at each pulse the TDC clear (and enable, for the out-of-window counts), the pulse, the
// event's header read and the read that finds no further word, and one read per hit.
struct Figures {
    const char* name;
    Walk walk;
    ActionFigures actions;
    int64_t fixedPulses;  // pulses per point whatever -pulses says; 0: -pulses
};

// One row per measurement, in the order of the measurement table.
constexpr Figures kFigures[] = {
    {"CountVsDac", Walk::kCodes, {23, 6, 4}, 0},
    {"OutOfWindowVsDac", Walk::kCodes, {18, 2, 5}, 0},
    {"TimeVsDac", Walk::kCodes, {23, 6, 4}, 0},
    {"CountVsTime", Walk::kOnePoint, {20, 0, 4}, 0},
    {"TimeVsDelay", Walk::kDelayCodes, {21, 123, 4}, 0},
    {"OutOfWindowVsThresholdUp", Walk::kThresholdsUp, {16, 4, 5}, 0},
    {"OutOfWindowVsThresholdDown", Walk::kThresholdsDown, {16, 4, 5}, 0},
    // A million pulses without readout: the pulse alone.
    {"PulseBurst", Walk::kOnePoint, {20, 0, 1}, 1000000},
};
static_assert(std::size(kFigures) == static_cast<std::size_t>(stand_crate::kMeasurementCount),
              "every measurement of the table has its figures here");

constexpr bool SameName(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr bool InTheTablesOrder() {
    for (int i = 0; i < stand_crate::kMeasurementCount; ++i) {
        if (!SameName(kFigures[i].name, stand_crate::kMeasurements[i].name)) {
            return false;
        }
    }
    return true;
}
static_assert(InTheTablesOrder(), "row i of the figures is measurement number i");

const Figures& FiguresOf(const stand_crate::MeasurementRow& row) {
    return kFigures[row.number];
}

int16_t Sixteen(int32_t value) {
    return static_cast<int16_t>(value < INT16_MIN ? INT16_MIN
                                                  : (value > INT16_MAX ? INT16_MAX : value));
}

int64_t PointsOf(Walk walk, const RunParameters& p) {
    using stand_crate::CCrate;
    switch (walk) {
        case Walk::kCodes:
            return CCrate::PointsUp(p.codeMin, p.codeMax, p.codeStep, INT16_MIN);
        case Walk::kDelayCodes:
            return CCrate::PointsUp(p.codeMin, p.codeMax, p.codeStep, INT32_MIN);
        case Walk::kThresholdsUp:
            return CCrate::PointsUp(p.thresholdMin, p.thresholdMax, p.thresholdStep, INT16_MIN);
        case Walk::kThresholdsDown:
            return CCrate::PointsDown(Sixteen(p.thresholdMax), Sixteen(p.thresholdMin),
                                      Sixteen(p.thresholdStep), INT16_MAX);
        case Walk::kOnePoint:
            return 1;
    }
    return 0;
}

}  // namespace

ActionFigures ActionsOf(const stand_crate::MeasurementRow& row) {
    return FiguresOf(row).actions;
}

StandTime EstimateStandTime(const stand_crate::MeasurementRow& row, const RunParameters& p) {
    const Figures& figures = FiguresOf(row);
    StandTime time;
    time.points = PointsOf(figures.walk, p);
    time.pulsesPerPoint = figures.fixedPulses != 0 ? figures.fixedPulses : p.pulses;
    const int64_t hitsPerPulse = figures.fixedPulses != 0 ? 0 : kChannelsAnswering;
    const ActionFigures& a = figures.actions;
    time.actions =
        a.perRun + time.points * (a.perPoint + time.pulsesPerPoint * (a.perPulse + hitsPerPulse));
    // The only wait of the sequences is the TDC's mode load, a second before each of its
    // completion tests, and the set-up makes it only when the TDC is in another mode than
    // every run leaves it in: none.
    time.waitSeconds = 0;
    return time;
}

std::string Clock(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds > 0 ? seconds : 0));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

}  // namespace plan
