// The codes each scan visits: ranges that do not divide by the step, single and empty
// ranges, and the ends of the 16-bit range, for every procedure that steps a code.
#include <ostream>
#include <string>
#include <vector>

#include "CrateFixture.h"

namespace crate_test {
namespace {

struct RangeCase {
    const char* name;
    const char* measurement;
    int from, to, step;  // codes, or thresholds for the threshold scans
    std::vector<int> keys;
    int pulses;       // pulses read per point
    int extraPulses;  // unread pulses per point
};

// The case by its name, in the test's listing and in a failure's message.
void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.name;
}

class ScanRangeTest : public CrateTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ScanRangeTest, VisitsEachCodeOnceAndEnds) {
    const RangeCase& c = GetParam();
    RunParameters p;
    p.pulses = c.pulses;
    const stand_crate::MeasurementRow& row = Row(c.measurement);
    if (row.stepped == stand_crate::Stepped::kThreshold) {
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
    crate->measurements[row.number]();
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
    const std::string measurement = c.measurement;
    if (measurement == "OutOfWindowVsDac") {
        // Rows only where hits fell outside the window: the pulses tell the points.
    } else if (row.slotFiles == stand_crate::Results::kCounts) {
        EXPECT_EQ(Keys(count[0]), c.keys);
        EXPECT_EQ(Keys(count[1]), c.keys);
    } else if (row.slotFiles == stand_crate::Results::kMeans) {
        EXPECT_EQ(Keys(time[0]), c.keys);
        EXPECT_EQ(Keys(time[1]), c.keys);
        EXPECT_EQ(Keys(rms[0]), c.keys);
        EXPECT_EQ(Keys(rms[1]), c.keys);
    }
    if (measurement == "CountVsDac") {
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
    {"CountDefaults", "CountVsDac", 0, 15, 1, Span(0, 15, 1), 2, 1},
    {"CountOnePoint", "CountVsDac", 3, 3, 1, {3}, 2, 1},
    {"CountEmpty", "CountVsDac", 4, 3, 1, {}, 2, 1},
    {"CountUneven", "CountVsDac", 0, 10, 4, {0, 4, 8}, 2, 1},
    {"CountTopOfRange", "CountVsDac", 32766, 32767, 1, {32766, 32767}, 1, 1},
    {"CountStepPastTop", "CountVsDac", 32760, 32767, 5, {32760, 32765}, 1, 1},
    {"CountNegativeStepToTheBottom", "CountVsDac", -32760, 100, -5, {-32760, -32765}, 1, 1},
    {"TimeDefaults", "TimeVsDac", 0, 15, 1, Span(0, 15, 1), 2, 1},
    {"TimeEmpty", "TimeVsDac", 1, 0, 1, {}, 2, 1},
    {"TimeUneven", "TimeVsDac", 0, 10, 4, {0, 4, 8}, 1, 1},
    {"TimeTopOfRange", "TimeVsDac", 32766, 32767, 1, {32766, 32767}, 1, 1},
    {"DelayDefaults", "TimeVsDelay", 0, 15, 1, Span(0, 15, 1), 2, 0},
    {"DelayEmpty", "TimeVsDelay", 16, 15, 1, {}, 2, 0},
    {"DelayTopOfRange", "TimeVsDelay", 32765, 32767, 1, {32765, 32766, 32767}, 1, 0},
    {"OutOfWindowUneven", "OutOfWindowVsDac", 0, 10, 4, {0, 4, 8}, 2, 0},
    {"OutOfWindowTopOfRange", "OutOfWindowVsDac", 32766, 32767, 1, {32766, 32767}, 1, 0},
    {"ThresholdUpDefaults", "OutOfWindowVsThresholdUp", 0, 255, 20, Span(0, 240, 20), 1, 0},
    {"ThresholdUpTopOfRange", "OutOfWindowVsThresholdUp", 32766, 32767, 1, {32766, 32767}, 1, 0},
    {"ThresholdDownBottomOfRange",
     "OutOfWindowVsThresholdDown",
     -32768,
     -32767,
     1,
     {-32767, -32768},
     1,
     0},
    {"ThresholdDownEmpty", "OutOfWindowVsThresholdDown", 5, 4, 1, {}, 1, 0},
    {"ThresholdUpNegativeStepToTheBottom",
     "OutOfWindowVsThresholdUp",
     -32760,
     0,
     -5,
     {-32760, -32765},
     1,
     0},
    {"ThresholdDownNegativeStepToTheTop",
     "OutOfWindowVsThresholdDown",
     -5,
     32760,
     -5,
     {32760, 32765},
     1,
     0},
};

INSTANTIATE_TEST_SUITE_P(Scans, ScanRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrateTest, DescendingThresholdScanWithInitialSettingsStoresThirteenPoints) {
    Configure(RunParameters{});
    crate->pulses = 1;
    RunProcedure("OutOfWindowVsThresholdDown");
    const std::vector<int> keys = {255, 235, 215, 195, 175, 155, 135, 115, 95, 75, 55, 35, 15};
    EXPECT_EQ(Keys(count[0]), keys);
    EXPECT_EQ(Keys(count[1]), keys);
    // Each point programs the threshold on the generator before its pulses.
    EXPECT_EQ(crate->generator->Dac2(0), 15);
    EXPECT_EQ(crate->generator->Dac2(1), 15);
}

}  // namespace
}  // namespace crate_test
