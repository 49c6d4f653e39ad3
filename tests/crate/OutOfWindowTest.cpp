// Counting hits outside the window, the scans built on it, and the pulse burst.
#include <vector>

#include "CrateFixture.h"

namespace crate_test {
namespace {

std::vector<int> Row16(const int* values) {
    return std::vector<int>(values, values + 16);
}

std::vector<int> With(std::initializer_list<std::pair<int, int>> entries) {
    std::vector<int> r(16, 0);
    for (const auto& e : entries) {
        r[static_cast<size_t>(e.first)] = e.second;
    }
    return r;
}

// Window 10 to 1000 counts: its ends are inside, one count beyond either end is outside.
TEST_F(CrateTest, CountOutOfWindowCountsOnlyHitsBeyondTheEnds) {
    RunParameters p;
    p.pulses = 2;
    p.timeMin = 5;
    p.timeMax = 500;
    Configure(p);
    crate->PrepareTdc();
    Script({
        {Word(0, 9), Word(1, 10), Word(2, 1000), Word(3, 1001), Word(17, 0), Word(18, 500)},
        {Word(0, 1023), Word(31, 11)},
    });
    crate->currentCode = 9;
    int slot1[16];
    int slot2[16];
    for (int k = 0; k < 16; ++k) {
        slot1[k] = 5;
        slot2[k] = 5;
    }
    pelorin_sim_record_clear();
    pelorin_sim_record(1);
    crate->CountOutOfWindow(slot1, slot2);
    pelorin_sim_record(0);
    // Leaving out the FIFO reads: the first DAC, then per pulse TDC clear, TDC enable and
    // the pulse.
    struct Expected {
        int f, n, a;
    };
    const Expected expected[] = {{16, 23, 0}, {16, 23, 1}, {9, 21, 0},  {26, 21, 1},
                                 {25, 23, 0}, {9, 21, 0},  {26, 21, 1}, {25, 23, 0}};
    std::vector<Action> actions;
    for (const Action& x : RecordedActions()) {
        if (!(x.f == 0 && x.n == 21)) {
            actions.push_back(x);
        }
    }
    ASSERT_EQ(actions.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(Describe(actions[i]));
        EXPECT_EQ(actions[i].f, expected[i].f);
        EXPECT_EQ(actions[i].n, expected[i].n);
        EXPECT_EQ(actions[i].a, expected[i].a);
    }
    EXPECT_EQ(Row16(slot1), With({{0, 2}, {3, 1}}));
    EXPECT_EQ(Row16(slot2), With({{1, 1}}));
    EXPECT_EQ(pulsesFired, 2);
    // The generator's first DAC carries the present code.
    EXPECT_EQ(crate->generator->Dac1(0), 9);
    EXPECT_EQ(crate->generator->Dac1(1), 9);
}

TEST_F(CrateTest, OutOfWindowVsDacStoresOnlySlotsWithHitsOutside) {
    RunParameters p;
    p.codeMin = 0;
    p.codeMax = 2;
    p.pulses = 1;
    Configure(p);
    FillMarkers();
    Script({
        {Word(3, 0), Word(20, 1000)},  // code 0: all inside
        {Word(3, 1001), Word(20, 5)},  // code 1: slot 1 outside
        {Word(4, 7), Word(20, 1010)},  // code 2: slot 2 outside
    });
    RunProcedure("OutOfWindowVsDac");
    ASSERT_EQ(Keys(count[0]), std::vector<int>{1});
    ASSERT_EQ(Keys(count[1]), std::vector<int>{2});
    EXPECT_EQ(Row16(count[0].rows[0].values), With({{3, 1}}));
    EXPECT_EQ(Row16(count[1].rows[0].values), With({{4, 1}}));
}

// Channel 15 is the last channel of each slot: hits there alone give the slot its row, and
// land in channel 15 of the right slot (TDC channels 15 and 31).
TEST_F(CrateTest, OutOfWindowVsDacStoresARowWhoseOnlyHitsAreOnChannel15) {
    RunParameters p;
    p.codeMin = 0;
    p.codeMax = 2;
    p.pulses = 2;
    Configure(p);
    Script({
        {Word(15, 1020)},
        {Word(15, 1015)},  // code 0: slot 1 only
        {Word(31, 1020)},
        {},  // code 1: slot 2 only
        {Word(15, 1020), Word(31, 1020)},
        {}  // code 2: both
    });
    RunProcedure("OutOfWindowVsDac");
    ASSERT_EQ(Keys(count[0]), (std::vector<int>{0, 2}));
    ASSERT_EQ(Keys(count[1]), (std::vector<int>{1, 2}));
    EXPECT_EQ(Row16(count[0].rows[0].values), With({{15, 2}}));
    EXPECT_EQ(Row16(count[0].rows[1].values), With({{15, 1}}));
    EXPECT_EQ(Row16(count[1].rows[0].values), With({{15, 1}}));
    EXPECT_EQ(Row16(count[1].rows[1].values), With({{15, 1}}));
}

TEST_F(CrateTest, PulseBurstFiresAMillionPulsesAndStoresNothing) {
    RunParameters p;
    p.codeMin = 12;
    p.thresholdCode = 44;
    Configure(p);
    FillMarkers();
    // The record holds the start of the burst up to its fifth pulse and its last three
    // pulses: pulses and nothing else, no TDC action at all.
    onPulse = [](long pulse) {
        if (pulse == 5) {
            pelorin_sim_record(0);
        }
        if (pulse == 999997) {
            pelorin_sim_record(1);
        }
    };
    pelorin_sim_record_clear();
    pelorin_sim_record(1);
    RunProcedure("PulseBurst");
    pelorin_sim_record(0);
    EXPECT_EQ(pulsesFired, 1000000);
    const auto actions = RecordedActions();
    const int start = AfterSetup(actions);
    ASSERT_GE(start, 0);
    struct Expected {
        int f, a, data;
    };
    std::vector<Expected> expected = {{17, 0, 44}, {17, 1, 44}, {16, 0, 12}, {16, 1, 12}};
    for (int i = 0; i < 5 + 3; ++i) {
        expected.push_back({25, 0, -1});
    }
    ASSERT_EQ(actions.size() - static_cast<size_t>(start), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Action& got = actions[static_cast<size_t>(start) + i];
        SCOPED_TRACE(Describe(got));
        EXPECT_EQ(got.entry, kSimCssa);
        EXPECT_EQ(got.n, 23);
        EXPECT_EQ(got.f, expected[i].f);
        EXPECT_EQ(got.a, expected[i].a);
        if (expected[i].data >= 0) {
            EXPECT_EQ(got.data, expected[i].data);
        }
    }
    EXPECT_EQ(crate->generator->Dac1(0), 12);
    EXPECT_EQ(crate->generator->Dac2(0), 44);
    for (int slot = 0; slot < 2; ++slot) {
        ASSERT_EQ(count[slot].rows.size(), 1u);
        EXPECT_EQ(count[slot].rows[0].key, -99);
        ASSERT_EQ(time[slot].rows.size(), 1u);
        ASSERT_EQ(rms[slot].rows.size(), 1u);
        ASSERT_EQ(histogram[slot].rows.size(), 1u);
    }
}

}  // namespace
}  // namespace crate_test
