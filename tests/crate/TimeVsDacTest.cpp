// Mean and RMS hit times: the per-point statistics on scripted events, the window they
// use, and a stop inside the statistics.
#include <ostream>
#include <string>
#include <vector>

#include "CrateFixture.h"

namespace crate_test {
namespace {

struct Expect {
    int slot;  // 1 or 2
    int channel;
    float mean;
    float rms;
};

struct StatisticsCase {
    const char* name;
    int16_t windowLow, windowHigh;
    std::vector<std::vector<unsigned>> events;  // one per pulse read
    std::vector<Expect> nonZero;                // every other value is 0
    int16_t windowLowAfter, windowHighAfter;
};

// The case by its name, in the test's listing and in a failure's message.
void PrintTo(const StatisticsCase& c, std::ostream* out) {
    *out << c.name;
}

class TimeStatisticsTest : public CrateTest,
                           public ::testing::WithParamInterface<StatisticsCase> {};

TEST_P(TimeStatisticsTest, StoresMeanAndRmsOfHitsInsideTheWindow) {
    const StatisticsCase& c = GetParam();
    RunParameters p;
    p.codeMin = 4;
    p.codeMax = 4;
    p.pulses = static_cast<int32_t>(c.events.size());
    Configure(p);
    crate->windowLow = c.windowLow;
    crate->windowHigh = c.windowHigh;
    std::vector<std::vector<unsigned>> events = {{Word(7, 300), Word(23, 300)}};  // unread
    events.insert(events.end(), c.events.begin(), c.events.end());
    Script(events);
    RunProcedure("TimeVsDac");

    TimeStorage* means[2] = {&time[0], &time[1]};
    TimeStorage* rmss[2] = {&rms[0], &rms[1]};
    for (int slot = 0; slot < 2; ++slot) {
        ASSERT_EQ(Keys(*means[slot]), std::vector<int>{4});
        ASSERT_EQ(Keys(*rmss[slot]), std::vector<int>{4});
        for (int k = 0; k < 16; ++k) {
            float mean = 0.0f;
            float spread = 0.0f;
            for (const Expect& e : c.nonZero) {
                if (e.slot == slot + 1 && e.channel == k) {
                    mean = e.mean;
                    spread = e.rms;
                }
            }
            SCOPED_TRACE(testing::Message() << "slot " << slot + 1 << " channel " << k);
            EXPECT_NEAR(means[slot]->rows[0].values[k], mean, 1e-4);
            EXPECT_NEAR(rmss[slot]->rows[0].values[k], spread, 1e-4);
        }
    }
    // The window stays as the statistics left it.
    EXPECT_EQ(crate->windowLow, c.windowLowAfter);
    EXPECT_EQ(crate->windowHigh, c.windowHighAfter);
}

const StatisticsCase kStatisticsCases[] = {
    {"TwoHitsOverTwoPulses",
     0,
     1000,
     {{Word(3, 100)}, {Word(3, 102)}},
     {{1, 3, 50.5f, 0.5f}},
     0,
     1000},
    {"OneHitHasNoSpread", 0, 1000, {{Word(20, 300)}}, {{2, 4, 150.0f, 0.0f}}, 0, 1000},
    // Divisor n, not n - 1: hits at 50, 150 and 100 ns spread by sqrt(5000 / 3).
    {"ThreeHitsTwoInOnePulse",
     0,
     1000,
     {{Word(5, 100), Word(5, 300)}, {Word(5, 200)}},
     {{1, 5, 100.0f, 40.824829f}},
     0,
     1000},
    // Ends included; one count beyond either end changes nothing.
    {"HitsJustOutsideTheWindow",
     100,
     200,
     {{Word(3, 150), Word(4, 100)}, {Word(3, 99), Word(4, 200)}, {Word(3, 201)}},
     {{1, 3, 75.0f, 0.0f}, {1, 4, 75.0f, 25.0f}},
     100,
     200},
    {"WindowClampedToTheHistogram",
     -5,
     1200,
     {{Word(0, 1023), Word(1, 0), Word(17, 1023)}, {Word(1, 200)}},
     {{1, 0, 511.5f, 0.0f}, {1, 1, 50.0f, 50.0f}, {2, 1, 511.5f, 0.0f}},
     0,
     1023},
    {"InvertedWindowGivesZeros", 600, 400, {{Word(3, 500), Word(17, 450)}}, {}, 600, 400},
};

INSTANTIATE_TEST_SUITE_P(Cases, TimeStatisticsTest, ::testing::ValuesIn(kStatisticsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrateTest, TimeStatisticsReportsAStopAndLeavesItsOutputs) {
    RunParameters p;
    p.pulses = 5;
    Configure(p);
    crate->PrepareTdc();
    stopAfterPulse = 2;
    float out[4][16];
    for (auto& row : out) {
        for (float& v : row) {
            v = 7.0f;
        }
    }
    EXPECT_FALSE(crate->TimeStatistics(out[0], out[1], out[2], out[3]));
    EXPECT_EQ(pulsesFired, 2);
    for (const auto& row : out) {
        for (float v : row) {
            EXPECT_EQ(v, 7.0f);
        }
    }
    crate->SetStop(false);
    stopAfterPulse = -1;
    EXPECT_TRUE(crate->TimeStatistics(out[0], out[1], out[2], out[3]));
    EXPECT_EQ(pulsesFired, 7);
}

// The hits of a point, finished or cut short by a stop, count in no later point.
TEST_F(CrateTest, TimeStatisticsStartEveryPointAfresh) {
    RunParameters p;
    p.codeMin = 4;
    p.codeMax = 5;
    p.pulses = 2;
    Configure(p);
    // Code 4: channel 3 at 100 counts; code 5: channel 3 at 300 (each after its unread pulse).
    Script({{}, {Word(3, 100)}, {Word(3, 100)}, {}, {Word(3, 300)}, {Word(3, 300)}});
    RunProcedure("TimeVsDac");
    ASSERT_EQ(Keys(time[0]), (std::vector<int>{4, 5}));
    EXPECT_EQ(time[0].rows[0].values[3], 50.0f);
    EXPECT_EQ(time[0].rows[1].values[3], 150.0f);
    EXPECT_EQ(rms[0].rows[1].values[3], 0.0f);

    // A point stopped after a pulse with a hit at 100, then a whole point with hits at 300.
    crate->PrepareTdc();
    Script({{Word(3, 100)}, {Word(3, 300)}, {Word(3, 300)}});
    pulsesFired = 0;
    stopAfterPulse = 1;
    float out[4][16];
    EXPECT_FALSE(crate->TimeStatistics(out[0], out[1], out[2], out[3]));
    crate->SetStop(false);
    stopAfterPulse = -1;
    ASSERT_TRUE(crate->TimeStatistics(out[0], out[1], out[2], out[3]));
    EXPECT_EQ(out[0][3], 150.0f);
    EXPECT_EQ(out[2][3], 0.0f);
}

// A long point: 2,100,000 pulses, each with one hit on channel 3 at count 1023. The sum
// of time times count, 1023 x 2,100,000, is beyond the 32-bit range; the mean is still
// the hits' time.
TEST_F(CrateTest, TimeStatisticsOfAPointWithMillionsOfHitsInOneBin) {
    RunParameters p;
    p.pulses = 2100000;
    p.timeMax = 512;  // window up to the last count, 1023
    Configure(p);
    crate->PrepareTdc();
    // Every pulse takes the scripted event again.
    const std::string oneEvent = Events({{Word(3, 1023)}}) + ";events_repeat=1";
    ASSERT_EQ(pelorin_sim_configure(oneEvent.c_str()), 1);
    float mean1[16], mean2[16], rms1[16], rms2[16];
    ASSERT_TRUE(crate->TimeStatistics(mean1, mean2, rms1, rms2));
    EXPECT_EQ(pulsesFired, 2100000);
    EXPECT_FLOAT_EQ(mean1[3], 511.5f);
    EXPECT_FLOAT_EQ(rms1[3], 0.0f);
    EXPECT_EQ(mean1[2], 0.0f);
    EXPECT_EQ(mean2[3], 0.0f);
}

}  // namespace
}  // namespace crate_test
