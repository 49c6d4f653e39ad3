// A stop request in the middle of a scan, for every procedure: the pulses fired, the rows
// left in the containers, the flags and what the modules hold at the end.
#include <ostream>
#include <string>
#include <vector>

#include "CrateFixture.h"

namespace crate_test {
namespace {

using stand_crate::Results;

struct StopCase {
    const char* measurement;
    int pulses;      // per point
    long stopAfter;  // the pulse after which the stop flag is set; 0: set before the start
    // Keys of the rows in the containers of the measurement's files, slot 1 and slot 2.
    std::vector<int> keys1, keys2;
    bool dataReady;  // at the end; false before the scan
    bool done;       // at the end; true before the scan
    int dac1, dac2;  // the generator's first and second DAC at the end; -1: not compared
    int delay;       // the code and tap the delay unit holds at the end; -1: not compared
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.measurement << ", " << c.pulses << " pulses, stop after " << c.stopAfter;
}

// Codes 0 to 15, thresholds 10 to 50 by 10, threshold code 33, window 0 to 1000 counts.
// The scripted events put one hit beyond the window on channel 1 in pulses 1, 5 and 6.
//
// The DAC scans fire one unread pulse before each point: at 3 pulses the count scan's
// pulses 1-4 are code 0, 5-8 code 1, 9 the unread one of code 2; at 2 pulses the time
// scan's 1-3 are code 0 and 4-6 code 1. The delay scan and the out-of-window scans fire
// only the point's pulses. A stop keeps the rows of the finished points; the out-of-window
// scans also store the point the stop cut short, as they store any point (the code scan
// only where it has counts, the threshold scans always); no point is begun after it.
const StopCase kStopCases[] = {
    {"CountVsDac", 3, 1, {}, {}, false, false, -1, -1, -1},
    {"CountVsDac", 3, 4, {0}, {0}, true, false, -1, -1, -1},
    {"CountVsDac", 3, 8, {0, 1}, {0, 1}, true, false, -1, -1, -1},
    {"CountVsDac", 3, 9, {0, 1}, {0, 1}, true, false, -1, -1, -1},
    {"CountVsDac", 3, 10, {0, 1}, {0, 1}, true, false, -1, -1, -1},
    {"CountVsDac", 3, 12, {0, 1, 2}, {0, 1, 2}, true, false, -1, -1, -1},
    {"TimeVsDac", 2, 1, {}, {}, false, true, -1, -1, -1},
    {"TimeVsDac", 2, 2, {}, {}, false, true, -1, -1, -1},
    {"TimeVsDac", 2, 3, {0}, {0}, true, true, -1, -1, -1},
    {"TimeVsDac", 2, 4, {0}, {0}, true, true, -1, -1, -1},
    {"TimeVsDac", 2, 5, {0}, {0}, true, true, -1, -1, -1},
    {"TimeVsDac", 2, 6, {0, 1}, {0, 1}, true, true, -1, -1, -1},
    {"TimeVsDelay", 3, 1, {}, {}, false, true, -1, -1, 0},
    {"TimeVsDelay", 3, 3, {0}, {0}, false, true, -1, -1, 0},
    {"TimeVsDelay", 3, 4, {0}, {0}, false, true, -1, -1, 1},
    {"TimeVsDelay", 3, 6, {0, 1}, {0, 1}, false, true, -1, -1, 1},
    {"OutOfWindowVsDac", 3, 5, {0, 1}, {}, false, true, 1, 33, -1},
    {"OutOfWindowVsThresholdUp", 3, 5, {10, 20}, {10, 20}, false, true, 0, 20, -1},
    {"OutOfWindowVsThresholdDown", 3, 5, {50, 40}, {50, 40}, false, true, 0, 40, -1},
    {"CountVsTime", 5, 0, {}, {}, false, false, -1, -1, -1},
    {"CountVsTime", 5, 2, {}, {}, false, false, -1, -1, -1},
    {"PulseBurst", 100, 0, {}, {}, false, true, -1, -1, -1},
    {"PulseBurst", 100, 1, {}, {}, false, true, -1, -1, -1},
    {"PulseBurst", 100, 1000, {}, {}, false, true, -1, -1, -1},
};

class StopTest : public CrateTest, public ::testing::WithParamInterface<StopCase> {
  protected:
    // The keys of slot's rows in the containers of kind.
    std::vector<int> KeysOf(Results kind, int slot) const {
        switch (kind) {
            case Results::kCounts:
                return Keys(count[slot]);
            case Results::kMeans:
                return Keys(time[slot]);
            case Results::kSpreads:
                return Keys(rms[slot]);
            case Results::kHistograms: {
                std::vector<int> keys;
                for (const float key : Keys(histogram[slot])) {
                    keys.push_back(static_cast<int>(key));
                }
                return keys;
            }
            case Results::kNone:
                break;
        }
        return {};
    }
};

TEST_P(StopTest, EndsBeforeThePulseAfterTheRequestAndKeepsTheStoredPoints) {
    const StopCase& c = GetParam();
    const stand_crate::MeasurementRow& row = Row(c.measurement);
    RunParameters p;
    p.pulses = c.pulses;
    p.thresholdCode = 33;
    Configure(p);
    crate->thresholdMin = 10;
    crate->thresholdMax = 50;
    crate->thresholdStep = 10;
    crate->SetStop(c.stopAfter == 0);
    crate->dataReady = false;
    crate->done = true;
    Script({{Word(1, 1020)}, {}, {}, {}, {Word(1, 1020)}, {Word(1, 1020)}});
    pulsesFired = 0;
    stopAfterPulse = c.stopAfter;
    crate->measurements[row.number]();

    // No pulse is fired once the request is seen.
    EXPECT_EQ(pulsesFired, c.stopAfter);
    for (const Results kind : {row.slotFiles, row.additionalFiles}) {
        if (kind != Results::kNone) {
            EXPECT_EQ(KeysOf(kind, 0), c.keys1);
            EXPECT_EQ(KeysOf(kind, 1), c.keys2);
        }
    }
    if (std::string(c.measurement).rfind("OutOfWindow", 0) == 0) {
        // The out-of-window counts: the one hit beyond the window at each point.
        for (const auto& stored : count[0].rows) {
            EXPECT_EQ(stored.values[1], 1) << "code " << stored.key;
        }
        for (const auto& stored : count[1].rows) {
            for (int k = 0; k < 16; ++k) {
                EXPECT_EQ(stored.values[k], 0) << "code " << stored.key << ", channel " << k;
            }
        }
    }
    EXPECT_EQ(crate->dataReady, c.dataReady);
    EXPECT_EQ(crate->done, c.done);
    if (c.dac1 >= 0) {
        EXPECT_EQ(crate->generator->Dac1(0), c.dac1);
    }
    if (c.dac2 >= 0) {
        EXPECT_EQ(crate->generator->Dac2(0), c.dac2);
    }
    if (c.delay >= 0) {
        EXPECT_EQ(crate->delay->Code(0), c.delay);
        EXPECT_EQ(crate->delay->Tap(), c.delay);
    }
}

INSTANTIATE_TEST_SUITE_P(Procedures, StopTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) {
                             return std::string(info.param.measurement) + "StopAfter" +
                                    std::to_string(info.param.stopAfter);
                         });

}  // namespace
}  // namespace crate_test
