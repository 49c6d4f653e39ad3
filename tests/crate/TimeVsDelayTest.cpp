// The delay scan: what it loads into the delay unit at each point, and that nothing but
// the statistics' own pulses follow each load.
#include <vector>

#include "CrateFixture.h"

namespace crate_test {
namespace {

constexpr int kData = 0x378;
constexpr int kControl = 0x37A;

// The 40 bits of one load, decoded from its 122 data writes: each bit is the data line
// (bit 6) presented with the clock low, raised and low again.
struct Load {
    int channel2 = 0;
    int tap2 = 0;  // pattern, bit i = tap i
    int channel1 = 0;
    int tap1 = 0;
};

Load DecodeLoad(const std::vector<Action>& writes, size_t start) {
    Load load;
    std::vector<int> bits;
    for (size_t i = 0; i < 40; ++i) {
        const size_t at = start + 2 + 3 * i;
        const int v = writes[at].data;
        EXPECT_TRUE(v == 0x00 || v == 0x40) << "bit " << i << " presented as " << v;
        EXPECT_EQ(writes[at + 1].data, v + 1) << "bit " << i;
        EXPECT_EQ(writes[at + 2].data, v) << "bit " << i;
        bits.push_back(v == 0x40 ? 1 : 0);
    }
    for (size_t i = 0; i < 4; ++i) {
        load.channel2 = load.channel2 * 2 + bits[i];
        load.channel1 = load.channel1 * 2 + bits[20 + i];
    }
    for (size_t i = 0; i < 16; ++i) {
        load.tap2 |= bits[4 + i] << i;
        load.tap1 |= bits[24 + i] << i;
    }
    return load;
}

TEST_F(CrateTest, DelayScanLoadsEachCodeThenRunsOnlyTheStatistics) {
    RunParameters p;
    p.codeMin = 14;
    p.codeMax = 17;
    p.pulses = 2;
    p.thresholdCode = 31;
    Configure(p);
    pelorin_sim_record_clear();
    pelorin_sim_record(1);
    RunProcedure("TimeVsDelay");
    pelorin_sim_record(0);

    const auto actions = RecordedActions();
    size_t at = static_cast<size_t>(AfterSetup(actions));
    ASSERT_GT(at, 0u);
    // Threshold on the generator's own second DAC, first DAC at 0, the port idle.
    struct Write {
        int f, a, data;
    };
    for (const Write& w : {Write{17, 0, 31}, Write{17, 1, 31}, Write{16, 0, 0}, Write{16, 1, 0}}) {
        ASSERT_LT(at, actions.size());
        EXPECT_EQ(actions[at].entry, kSimCssa) << Describe(actions[at]);
        EXPECT_EQ(actions[at].f, w.f) << Describe(actions[at]);
        EXPECT_EQ(actions[at].n, 23) << Describe(actions[at]);
        EXPECT_EQ(actions[at].a, w.a) << Describe(actions[at]);
        EXPECT_EQ(actions[at].data, w.data) << Describe(actions[at]);
        ++at;
    }
    ASSERT_LT(at, actions.size());
    EXPECT_EQ(actions[at].entry, kSimWritePort);
    EXPECT_EQ(actions[at].arg, kControl);
    EXPECT_EQ(actions[at].data, 0x02);
    ++at;

    for (int d = 14; d <= 17; ++d) {
        SCOPED_TRACE(testing::Message() << "delay code " << d);
        // One load: the control register, then 122 data writes.
        ASSERT_LE(at + 123, actions.size());
        for (size_t i = 0; i < 123; ++i) {
            ASSERT_EQ(actions[at + i].entry, kSimWritePort)
                << i << ": " << Describe(actions[at + i]);
            EXPECT_EQ(actions[at + i].arg, i == 0 ? kControl : kData) << i;
        }
        EXPECT_EQ(actions[at].data, 0x02);
        EXPECT_EQ(actions[at + 1].data, 0x02);
        EXPECT_EQ(actions[at + 122].data, 0x02);
        const Load load = DecodeLoad(actions, at);
        EXPECT_EQ(load.channel1, d & 0xF);
        EXPECT_EQ(load.channel2, d & 0xF);
        const int tap = d < 16 ? 1 << d : 0;
        EXPECT_EQ(load.tap1, tap);
        EXPECT_EQ(load.tap2, tap);
        at += 123;
        // Then only the statistics: per pulse TDC clear, pulse, event read.
        for (int pulse = 0; pulse < 2; ++pulse) {
            ASSERT_LE(at + 4, actions.size());
            const int f[] = {9, 25, 0, 0};
            const int n[] = {21, 23, 21, 21};
            const int entry[] = {kSimCssa, kSimCssa, kSimCssa, kSimCsubc};
            for (int i = 0; i < 4; ++i) {
                const Action& x = actions[at + static_cast<size_t>(i)];
                EXPECT_EQ(x.entry, entry[i]) << Describe(x);
                EXPECT_EQ(x.f, f[i]) << Describe(x);
                EXPECT_EQ(x.n, n[i]) << Describe(x);
            }
            at += 4;
        }
    }
    EXPECT_EQ(at, actions.size());
    EXPECT_EQ(Keys(time[0]), (std::vector<int>{14, 15, 16, 17}));
}

// A crate made without the program's start-up wiring has its own delay controller, with
// the port driver open: the delay scan loads the unit and measures.
TEST_F(CrateTest, DelayScanRunsWithTheCratesOwnDelayController) {
    ASSERT_NE(crate->delay, nullptr);
    EXPECT_TRUE(CCntlDel::DriverOpen());
    RunParameters p;
    p.codeMin = 3;
    p.codeMax = 4;
    p.pulses = 2;
    Configure(p);
    RunProcedure("TimeVsDelay");
    EXPECT_EQ(Keys(time[0]), (std::vector<int>{3, 4}));
    EXPECT_EQ(Keys(rms[1]), (std::vector<int>{3, 4}));
    for (int channel = 1; channel <= 2; ++channel) {
        int code = -1;
        int tap = -1;
        ASSERT_EQ(pelorin_sim_delay_setting(channel, &code, &tap), 1);
        EXPECT_EQ(code, 4) << "channel " << channel;
        EXPECT_EQ(tap, 4) << "channel " << channel;
    }
    EXPECT_EQ(crate->delay->Code(0), 4);
}

}  // namespace
}  // namespace crate_test
