// The count scan over the generator DAC code: what it counts, in which order it drives the
// generator and the TDC, and that started while stopped it only prepares.
#include <vector>

#include "CrateFixture.h"

namespace crate_test {
namespace {

using Row = std::vector<int>;

Row Values(const storage_block::struct_template<int, int>& row) {
    return Row(row.values, row.values + 16);
}

Row With(std::initializer_list<std::pair<int, int>> entries) {
    Row r(16, 0);
    for (const auto& e : entries) {
        r[static_cast<size_t>(e.first)] = e.second;
    }
    return r;
}

// Window 10 to 1000 counts; both ends belong to it. The first pulse of each point is not
// read: its event carries hits that would show if it were.
TEST_F(CrateTest, CountsHitsInsideTheWindowPerSlotAndPoint) {
    RunParameters p;
    p.codeMin = 0;
    p.codeMax = 1;
    p.pulses = 1;
    p.timeMin = 5;
    p.timeMax = 500;
    Configure(p);
    crate->dataReady = false;
    Script({
        {Word(5, 100), Word(20, 100)},  // unread pulse of code 0
        {Word(0, 9), Word(1, 10), Word(2, 1000), Word(3, 1001), Word(15, 500), Word(16, 500),
         Word(31, 10)},
        {Word(6, 100), Word(21, 100)},  // unread pulse of code 1
        {Word(1, 10)},
    });
    RunProcedure("CountVsDac");

    ASSERT_EQ(Keys(count[0]), (std::vector<int>{0, 1}));
    ASSERT_EQ(Keys(count[1]), (std::vector<int>{0, 1}));
    EXPECT_EQ(Values(count[0].rows[0]), With({{1, 1}, {2, 1}, {15, 1}}));
    EXPECT_EQ(Values(count[1].rows[0]), With({{0, 1}, {15, 1}}));
    // The counters start again from zero at every point; an empty slot still has its row.
    EXPECT_EQ(Values(count[0].rows[1]), With({{1, 1}}));
    EXPECT_EQ(Values(count[1].rows[1]), With({}));
    EXPECT_TRUE(crate->done);
    EXPECT_TRUE(crate->dataReady);
    EXPECT_EQ(pulsesFired, 4);
}

TEST_F(CrateTest, CountVsDacStartedWhileStoppedOnlyPrepares) {
    RunParameters p;
    crate->SetParameters(p);  // the stop flag stays set
    FillMarkers();
    RunProcedure("CountVsDac");
    EXPECT_TRUE(count[0].rows.empty());
    EXPECT_TRUE(count[1].rows.empty());
    EXPECT_EQ(pulsesFired, 0);
    EXPECT_FALSE(crate->done);
}

// The whole conversation with the modules after the TDC set-up, for one code and two
// pulses: threshold module, generator armed, the unread pulse, TDC clear and enable, then
// per pulse TDC clear, pulse, event read. The count scan and the time scan drive the
// modules alike.
TEST_F(CrateTest, DacScansDriveGeneratorAndTdcInOrder) {
    for (const char* name : {"CountVsDac", "TimeVsDac"}) {
        SCOPED_TRACE(name);
        RunParameters p;
        p.codeMin = 7;
        p.codeMax = 7;
        p.pulses = 2;
        p.thresholdCode = 40;
        p.thresholdStation = 9;
        p.controlWord = 0x10005;
        Configure(p);
        Script({{}, {Word(3, 100)}, {Word(4, 200)}});
        pelorin_sim_record_clear();
        pelorin_sim_record(1);
        RunProcedure(name);
        pelorin_sim_record(0);

        struct Expected {
            int entry, f, n, a, data;  // data -1: not compared (reads, pulses)
        };
        const Expected expected[] = {
            {kSimCssa, 17, 9, 0, 40},  {kSimCssa, 17, 9, 1, 40},  {kSimCssa, 16, 9, 0, 0},
            {kSimCssa, 16, 9, 1, 0},   {kSimCssa, 16, 9, 4, 0},   {kSimCssa, 16, 23, 0, 7},
            {kSimCssa, 16, 23, 1, 7},  {kSimCssa, 16, 23, 0, 7},  {kSimCssa, 16, 23, 1, 7},
            {kSimCssa, 16, 23, 4, 5},  {kSimCssa, 25, 23, 0, -1}, {kSimCssa, 9, 21, 0, 0},
            {kSimCssa, 26, 21, 1, 0},  {kSimCssa, 9, 21, 0, 0},   {kSimCssa, 25, 23, 0, -1},
            {kSimCssa, 0, 21, 0, -1},  {kSimCsubc, 0, 21, 0, -1}, {kSimCssa, 9, 21, 0, 0},
            {kSimCssa, 25, 23, 0, -1}, {kSimCssa, 0, 21, 0, -1},  {kSimCsubc, 0, 21, 0, -1},
        };
        const auto actions = RecordedActions();
        const int start = AfterSetup(actions);
        ASSERT_GE(start, 0);
        const size_t count_expected = sizeof expected / sizeof expected[0];
        ASSERT_EQ(actions.size() - static_cast<size_t>(start), count_expected);
        for (size_t i = 0; i < count_expected; ++i) {
            const Action& got = actions[static_cast<size_t>(start) + i];
            const Expected& want = expected[i];
            SCOPED_TRACE(testing::Message() << "action " << i << ": " << Describe(got));
            EXPECT_EQ(got.entry, want.entry);
            EXPECT_EQ(got.f, want.f);
            EXPECT_EQ(got.n, want.n);
            EXPECT_EQ(got.a, want.a);
            if (want.data >= 0) {
                EXPECT_EQ(got.data, want.data);
            }
        }
    }
    EXPECT_EQ(Values(count[0].rows.at(0)), With({{3, 1}, {4, 1}}));
    EXPECT_FLOAT_EQ(time[0].rows.at(0).values[3], 50.0f);
    EXPECT_FLOAT_EQ(time[0].rows.at(0).values[4], 100.0f);
}

// On the simulated chips a default scan (codes 0 to 15, 100 pulses, window 0 to 1000
// counts, threshold 23) gives every channel an S-curve: few hits at code 0, nearly every
// pulse at code 15, and the half-way point inside the range.
TEST_F(CrateTest, DefaultCountScanGivesSCurves) {
    RunParameters p;
    Configure(p);
    RunProcedure("CountVsDac");
    ASSERT_EQ(count[0].rows.size(), 16u);
    ASSERT_EQ(count[1].rows.size(), 16u);
    for (int slot = 0; slot < 2; ++slot) {
        for (int k = 0; k < 16; ++k) {
            SCOPED_TRACE(testing::Message() << "slot " << slot + 1 << " channel " << k);
            const auto& rows = count[slot].rows;
            EXPECT_LT(rows.front().values[k], 20);
            EXPECT_GT(rows.back().values[k], 80);
            int half = -1;
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].values[k] >= 50) {
                    half = rows[i].key;
                    break;
                }
            }
            EXPECT_GT(half, 0);
            EXPECT_LE(half, 15);
        }
    }
}

}  // namespace
}  // namespace crate_test
