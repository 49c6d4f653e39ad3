// The crate object: its values after construction, the run settings it takes, the slot
// split of a TDC channel and the table of procedures.
#include <set>
#include <utility>

#include "camac/Camac_73a.h"

#include "CrateFixture.h"

namespace crate_test {
namespace {

TEST_F(CrateTest, FreshCrateHoldsItsInitialSettings) {
    EXPECT_TRUE(crate->stop);
    EXPECT_TRUE(crate->dataReady);
    EXPECT_TRUE(crate->done);
    EXPECT_EQ(crate->GetMeasurement(), 0);
    EXPECT_EQ(crate->pulses, 100);
    EXPECT_EQ(crate->codeMin, 0);
    EXPECT_EQ(crate->codeMax, 1023);
    EXPECT_EQ(crate->codeStep, 25);
    EXPECT_EQ(crate->controlWord, 3);
    EXPECT_EQ(crate->thresholdCode, 100);
    EXPECT_EQ(crate->thresholdMin, 0);
    EXPECT_EQ(crate->thresholdMax, 255);
    EXPECT_EQ(crate->thresholdStep, 20);
    EXPECT_EQ(crate->windowLow, 0);
    EXPECT_EQ(crate->windowHigh, 1000);
    ASSERT_NE(crate->generator, nullptr);
    ASSERT_NE(crate->tdc, nullptr);
    EXPECT_EQ(crate->generator->Station(), 23);
    EXPECT_EQ(crate->tdc->Station(), 21);

    // A crate of its own, without the fixture's containers.
    CCrate fresh;
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(fresh.countStorage[slot], nullptr);
        EXPECT_EQ(fresh.timeStorage[slot], nullptr);
        EXPECT_EQ(fresh.rmsStorage[slot], nullptr);
        EXPECT_EQ(fresh.histogramStorage[slot], nullptr);
    }
    for (const auto& entry : fresh.measurements) {
        EXPECT_TRUE(static_cast<bool>(entry));
    }
}

TEST_F(CrateTest, SetParametersMapsTheRunSettings) {
    struct Case {
        RunParameters p;
        int16_t windowLow;
        int16_t windowHigh;
    };
    RunParameters wide;
    wide.codeMin = 3;
    wide.codeMax = 700;
    wide.codeStep = 7;
    wide.pulses = 100000;
    wide.timeMin = 0;
    wide.timeMax = 511;
    wide.tdcStation = 9;
    wide.generatorStation = 11;
    wide.thresholdCode = 77;
    wide.thresholdStation = 5;
    wide.controlWord = 0x12345;
    RunParameters negative;
    negative.codeMin = -40;
    negative.timeMin = -3;
    negative.timeMax = 16383;
    // A doubled window keeps its low 16 bits: 2 x 20000 = 40000 reads as -25536.
    RunParameters doubledOut;
    doubledOut.timeMax = 20000;
    const Case cases[] = {{wide, 0, 1022}, {negative, -6, 32766}, {doubledOut, 0, -25536}};
    for (const Case& c : cases) {
        crate->SetParameters(c.p);
        EXPECT_EQ(crate->codeMin, c.p.codeMin);
        EXPECT_EQ(crate->codeMax, c.p.codeMax);
        EXPECT_EQ(crate->codeStep, c.p.codeStep);
        // The pulse count is kept whole: 100,000 pulses are 100,000, not -31,072.
        EXPECT_EQ(crate->pulses, c.p.pulses);
        EXPECT_EQ(crate->windowLow, c.windowLow);
        EXPECT_EQ(crate->windowHigh, c.windowHigh);
        EXPECT_EQ(crate->thresholdCode, c.p.thresholdCode);
        EXPECT_EQ(crate->thresholdStation, c.p.thresholdStation);
        EXPECT_EQ(crate->controlWord, c.p.controlWord);
        EXPECT_EQ(crate->tdc->Station(), c.p.tdcStation);
        EXPECT_EQ(crate->generator->Station(), c.p.generatorStation);
        // The procedures that fire at one code fire at the first code of the range.
        EXPECT_EQ(crate->currentCode, c.p.codeMin);
    }
    // Settings outside the record keep their values.
    EXPECT_EQ(crate->thresholdMin, 0);
    EXPECT_EQ(crate->thresholdMax, 255);
    EXPECT_EQ(crate->thresholdStep, 20);
}

TEST_F(CrateTest, SplitChannelGivesSlotAndChannelWithinIt) {
    struct Case {
        int channel;
        int slot;
        int within;
    };
    const Case cases[] = {{0, 1, 0}, {15, 1, 15}, {16, 2, 0}, {17, 2, 1}, {31, 2, 15}};
    for (const Case& c : cases) {
        int channel = c.channel;
        EXPECT_EQ(crate->SplitChannel(channel), c.slot) << c.channel;
        EXPECT_EQ(channel, c.within) << c.channel;
    }
}

TEST_F(CrateTest, MeasurementIsStoredAsGiven) {
    for (int index : {5, 0, 7, 42, -1}) {
        crate->SetMeasurement(index);
        EXPECT_EQ(crate->GetMeasurement(), index);
    }
}

// The entry of each measurement's number runs that measurement's procedure on this crate:
// each is told apart by the containers it clears and by its first module write after the
// TDC set-up.
TEST_F(CrateTest, TableEntriesRunTheirProcedures) {
    enum Kind { kCount = 1, kTime = 2, kHistogram = 4 };
    struct Case {
        const char* name;
        int cleared;  // which container pairs end without the marker row
        int f, n, a, data;
    };
    // Threshold module at N7 with threshold 40; generator at N23; thresholds 3 to 9.
    const Case cases[] = {
        {"CountVsDac", kCount, 17, 7, 0, 40},
        {"OutOfWindowVsDac", kCount, 17, 23, 0, 40},
        {"TimeVsDac", kTime, 17, 7, 0, 40},
        {"CountVsTime", kHistogram, 17, 23, 0, 40},
        {"TimeVsDelay", kTime, 17, 23, 0, 40},
        {"OutOfWindowVsThresholdUp", kCount, 17, 23, 0, 3},
        {"OutOfWindowVsThresholdDown", kCount, 17, 23, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunParameters p;
        p.codeMin = 5;
        p.codeMax = 5;
        p.pulses = 0;
        p.thresholdCode = 40;
        p.thresholdStation = 7;
        Configure(p);
        crate->thresholdMin = 3;
        crate->thresholdMax = 9;
        crate->thresholdStep = 100;
        for (int slot = 0; slot < 2; ++slot) {
            count[slot].Clear();
            time[slot].Clear();
            rms[slot].Clear();
            histogram[slot].Clear();
        }
        FillMarkers();
        pelorin_sim_record_clear();
        pelorin_sim_record(1);
        RunProcedure(c.name);
        pelorin_sim_record(0);

        const auto actions = RecordedActions();
        const int start = AfterSetup(actions);
        ASSERT_GE(start, 0);
        ASSERT_LT(start, static_cast<int>(actions.size()));
        const Action& first = actions[static_cast<size_t>(start)];
        EXPECT_EQ(first.f, c.f) << Describe(first);
        EXPECT_EQ(first.n, c.n) << Describe(first);
        EXPECT_EQ(first.a, c.a) << Describe(first);
        EXPECT_EQ(first.data, c.data) << Describe(first);

        // Pulses 0: procedures that store every point store one row, the others none.
        const bool countCleared = (c.cleared & kCount) != 0;
        const bool timeCleared = (c.cleared & kTime) != 0;
        const bool histCleared = (c.cleared & kHistogram) != 0;
        for (int slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(!count[slot].rows.empty() && count[slot].rows[0].key == -99, !countCleared);
            EXPECT_EQ(!time[slot].rows.empty() && time[slot].rows[0].key == -99, !timeCleared);
            EXPECT_EQ(!rms[slot].rows.empty() && rms[slot].rows[0].key == -99, !timeCleared);
            EXPECT_EQ(!histogram[slot].rows.empty() && histogram[slot].rows[0].key == -99.0f,
                      !histCleared);
        }
    }
}

// The set-up at the start of every measurement: dataway initialise, branch 1 for every
// later register, the TDC programmed (2 hits per channel, request delay and time-out),
// cleared and enabled. A TDC whose mode cannot be loaded does not stop the measurement.
TEST_F(CrateTest, PrepareTdcInitialisesAndSetsUpTheTdc) {
    struct Case {
        const char* settings;
        bool enabledAtEnd;
    };
    const Case cases[] = {{"", true}, {"powerup_mode=2;mode_load=never", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        ASSERT_EQ(pelorin_sim_configure(c.settings), 1);
        camac_controller::CamacSetBranch(3);
        pelorin_sim_record_clear();
        pelorin_sim_record(1);
        EXPECT_TRUE(crate->PrepareTdc());
        pelorin_sim_record(0);
        const int size = pelorin_sim_record_size();
        ASSERT_GT(size, 0);
        SimCall first{};
        pelorin_sim_record_entry(0, &first);
        EXPECT_EQ(first.entry, kSimCccz);
        std::set<std::pair<int, int>> writes;  // (subaddress, data) of register writes
        for (int i = 1; i < size; ++i) {
            SimCall call{};
            pelorin_sim_record_entry(i, &call);
            if (call.entry == kSimCdreg) {
                EXPECT_EQ(call.b, 1) << "register N" << call.n << " A" << call.a;
            }
            if (call.entry == kSimCssa && call.f == 17 && call.n == 21) {
                writes.insert({call.a, call.data});
            }
        }
        const auto actions = RecordedActions();
        ASSERT_GE(actions.size(), 2u);
        if (c.enabledAtEnd) {
            EXPECT_EQ(writes, (std::set<std::pair<int, int>>{{0, 0}, {2, 2}, {3, 1008}, {4, 10}}));
            const Action& clear = actions[actions.size() - 2];
            const Action& enable = actions.back();
            EXPECT_EQ(clear.f, 9) << Describe(clear);
            EXPECT_EQ(enable.f, 26) << Describe(enable);
            EXPECT_EQ(enable.a, 1) << Describe(enable);
        } else {
            // The set-up gave up after the mode load: nothing was programmed.
            EXPECT_TRUE(writes.empty());
            EXPECT_NE(actions.back().f, 26);
        }
    }
}

}  // namespace
}  // namespace crate_test
