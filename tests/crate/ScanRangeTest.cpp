// The codes each scan visits: ranges that do not divide by the step, single and empty
// ranges, and the ends of the 16-bit range, for every procedure that steps a code.
#include <vector>

#include "CrateFixture.h"

namespace crate_test {
namespace {

struct RangeCase {
    const char* name;
    int entry;
    int from, to, step;  // codes, or thresholds for entries 5 and 6
    std::vector<int> keys;
    int pulses;       // pulses read per point
    int extraPulses;  // unread pulses per point
};

class ScanRangeTest : public CrateTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ScanRangeTest, VisitsEachCodeOnceAndEnds) {
    const RangeCase& c = GetParam();
    RunParameters p;
    p.pulses = c.pulses;
    if (c.entry == 5 || c.entry == 6) {
        Configure(p);
        crate->thresholdMin = static_cast<int16_t>(c.from);
        crate->thresholdMax = static_cast<int16_t>(c.to);
        crate->thresholdStep = static_cast<int16_t>(c.step);
    } else {
        p.codeMin = c.from;
        p.codeMax = c.to;
        p.codeStep = c.step;
        Configure(p);
    }
    FillMarkers();
    RecordingObserver observer;
    crate->SetObserver(&observer);
    // A scan that wraps instead of ending is cut off here and fails below.
    pulseLimit = 1000;
    crate->measurements[c.entry]();
    crate->SetObserver(nullptr);

    // The observer was told the points before the first pulse, and each point as it was
    // stored, counted from 1.
    EXPECT_EQ(observer.starts, 1);
    EXPECT_TRUE(observer.startedBeforeFirstPulse);
    EXPECT_EQ(observer.announcedPoints, static_cast<int32_t>(c.keys.size()));
    EXPECT_EQ(observer.announcedPulses, c.pulses);
    EXPECT_EQ(std::vector<int>(observer.codes.begin(), observer.codes.end()), c.keys);
    for (std::size_t i = 0; i < observer.done.size(); ++i) {
        EXPECT_EQ(observer.done[i], static_cast<int32_t>(i + 1));
    }

    const long points = static_cast<long>(c.keys.size());
    EXPECT_EQ(pulsesFired, points * (c.pulses + c.extraPulses));
    switch (c.entry) {
        case 0:
        case 5:
        case 6:
            EXPECT_EQ(Keys(count[0]), c.keys);
            EXPECT_EQ(Keys(count[1]), c.keys);
            break;
        case 2:
        case 4:
            EXPECT_EQ(Keys(time[0]), c.keys);
            EXPECT_EQ(Keys(time[1]), c.keys);
            EXPECT_EQ(Keys(rms[0]), c.keys);
            EXPECT_EQ(Keys(rms[1]), c.keys);
            break;
        default:
            // Rows only where hits fell outside the window: the pulses tell the points.
            break;
    }
    if (c.entry == 0) {
        // The scan ended by itself, not by a stop.
        EXPECT_TRUE(crate->done);
    }
}

std::vector<int> Span(int from, int to, int step) {
    std::vector<int> keys;
    for (int k = from; step > 0 ? k <= to : k >= to; k += step) {
        keys.push_back(k);
    }
    return keys;
}

const RangeCase kRangeCases[] = {
    {"CountDefaults", 0, 0, 15, 1, Span(0, 15, 1), 2, 1},
    {"CountOnePoint", 0, 3, 3, 1, {3}, 2, 1},
    {"CountEmpty", 0, 4, 3, 1, {}, 2, 1},
    {"CountUneven", 0, 0, 10, 4, {0, 4, 8}, 2, 1},
    {"CountTopOfRange", 0, 32766, 32767, 1, {32766, 32767}, 1, 1},
    {"CountStepPastTop", 0, 32760, 32767, 5, {32760, 32765}, 1, 1},
    {"CountNegativeStepToTheBottom", 0, -32760, 100, -5, {-32760, -32765}, 1, 1},
    {"TimeDefaults", 2, 0, 15, 1, Span(0, 15, 1), 2, 1},
    {"TimeEmpty", 2, 1, 0, 1, {}, 2, 1},
    {"TimeUneven", 2, 0, 10, 4, {0, 4, 8}, 1, 1},
    {"TimeTopOfRange", 2, 32766, 32767, 1, {32766, 32767}, 1, 1},
    {"DelayDefaults", 4, 0, 15, 1, Span(0, 15, 1), 2, 0},
    {"DelayEmpty", 4, 16, 15, 1, {}, 2, 0},
    {"DelayTopOfRange", 4, 32765, 32767, 1, {32765, 32766, 32767}, 1, 0},
    {"OutOfWindowUneven", 1, 0, 10, 4, {0, 4, 8}, 2, 0},
    {"OutOfWindowTopOfRange", 1, 32766, 32767, 1, {32766, 32767}, 1, 0},
    {"ThresholdUpDefaults", 5, 0, 255, 20, Span(0, 240, 20), 1, 0},
    {"ThresholdUpTopOfRange", 5, 32766, 32767, 1, {32766, 32767}, 1, 0},
    {"ThresholdDownBottomOfRange", 6, -32768, -32767, 1, {-32767, -32768}, 1, 0},
    {"ThresholdDownEmpty", 6, 5, 4, 1, {}, 1, 0},
    {"ThresholdUpNegativeStepToTheBottom", 5, -32760, 0, -5, {-32760, -32765}, 1, 0},
    {"ThresholdDownNegativeStepToTheTop", 6, -5, 32760, -5, {32760, 32765}, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Scans, ScanRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrateTest, DescendingThresholdScanWithInitialSettingsStoresThirteenPoints) {
    Configure(RunParameters{});
    crate->pulses = 1;
    crate->measurements[6]();
    const std::vector<int> keys = {255, 235, 215, 195, 175, 155, 135, 115, 95, 75, 55, 35, 15};
    EXPECT_EQ(Keys(count[0]), keys);
    EXPECT_EQ(Keys(count[1]), keys);
    // Each point programs the threshold on the generator before its pulses.
    EXPECT_EQ(crate->generator->Dac2(0), 15);
    EXPECT_EQ(crate->generator->Dac2(1), 15);
}

}  // namespace
}  // namespace crate_test
