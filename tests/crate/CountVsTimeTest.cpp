// The hit-time histogram read through the FIFO: its rows, their keys and order, and the
// slot split.
#include <vector>

#include "CrateFixture.h"
#include "camac/SimRecord.h"

namespace crate_test {
namespace {

struct HistRow {
    float key;
    std::vector<std::pair<int, int>> counts;  // channel within the slot, count
};

void ExpectRows(const HistogramStorage& s, const std::vector<HistRow>& want) {
    ASSERT_EQ(s.rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_FLOAT_EQ(s.rows[i].key, want[i].key);
        int expected[16] = {};
        for (const auto& c : want[i].counts) {
            expected[c.first] = c.second;
        }
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(s.rows[i].values[k], expected[k]) << "channel " << k;
        }
    }
}

TEST_F(CrateTest, HistogramHasOneRowPerFilledBinInAscendingTime) {
    RunParameters p;
    p.pulses = 3;
    p.codeMin = 12;  // the one generator code of the histogram
    p.thresholdCode = 31;
    Configure(p);
    FillMarkers();
    Script({
        {Word(0, 1023), Word(3, 0), Word(16, 5)},
        {Word(0, 1023), Word(2, 7), Word(2, 7)},
        {Word(31, 1023)},
    });
    RunProcedure("CountVsTime");
    ExpectRows(histogram[0], {{0.0f, {{3, 1}}}, {3.5f, {{2, 2}}}, {511.5f, {{0, 2}}}});
    ExpectRows(histogram[1], {{2.5f, {{0, 1}}}, {511.5f, {{15, 1}}}});
    EXPECT_TRUE(crate->done);
    EXPECT_EQ(pulsesFired, 3);
    for (int chip = 0; chip < 2; ++chip) {
        EXPECT_EQ(crate->generator->Dac1(chip), 12);
        EXPECT_EQ(crate->generator->Dac2(chip), 31);
    }
}

TEST_F(CrateTest, HistogramStoresNothingWithoutPulses) {
    for (const int pulses : {0, -3}) {
        SCOPED_TRACE(testing::Message() << pulses << " pulses");
        RunParameters p;
        p.pulses = pulses;
        Configure(p);
        Script({{Word(1, 40)}, {Word(1, 40)}, {Word(17, 40)}, {Word(17, 40)}, {Word(1, 40)}});
        FillMarkers();
        pulsesFired = 0;
        RunProcedure("CountVsTime");
        EXPECT_TRUE(histogram[0].rows.empty());
        EXPECT_TRUE(histogram[1].rows.empty());
        EXPECT_TRUE(crate->done);
        EXPECT_EQ(pulsesFired, 0);
    }
}

// The double-word data format carries times beyond the histogram. The TDC is switched to
// it between the two pulses, so the second event is read as double words: a time of 1024
// or more has no bin and must not land in any other bin or slot.
TEST_F(CrateTest, HistogramDropsTimesBeyondItsLastBin) {
    RunParameters p;
    p.pulses = 2;
    Configure(p);
    const auto high = [](int channel, int byte) {
        return (static_cast<unsigned>(channel) << 10) | 0x100u | static_cast<unsigned>(byte);
    };
    const auto low = [](int channel, int byte) {
        return (static_cast<unsigned>(channel) << 10) | static_cast<unsigned>(byte);
    };
    Script({
        {Word(1, 40)},
        {high(3, 0x04), low(3, 0x00),     // channel 3 at 1024
         high(4, 0x01), low(4, 0x2C),     // channel 4 at 300
         high(5, 0x7F), low(5, 0x10),     // channel 5 at 32528
         high(19, 0x03), low(19, 0xFF)},  // channel 19 at 1023
    });
    onPulse = [](long pulse) {
        if (pulse == 1) {
            ASSERT_EQ(pelorin_sim_configure("powerup_mode=2"), 1);
        }
    };
    RunProcedure("CountVsTime");
    EXPECT_FALSE(crate->tdc->SingleWord());
    ExpectRows(histogram[0], {{20.0f, {{1, 1}}}, {150.0f, {{4, 1}}}});
    ExpectRows(histogram[1], {{511.5f, {{3, 1}}}});
    EXPECT_TRUE(crate->done);
}

// Everything after the TDC set-up, for two pulses: the generator's own DACs, then per pulse
// TDC clear, pulse, header read and FIFO reads until one finds the FIFO empty. No TDC
// enable: the one that ends the set-up is the only one.
TEST_F(CrateTest, HistogramPulseIsClearFireHeaderAndFifoReads) {
    using camac_test::Cssa;
    using camac_test::kAny;
    RunParameters p;
    p.pulses = 2;
    p.codeMin = 12;
    p.thresholdCode = 31;
    Configure(p);
    Script({{Word(3, 100), Word(20, 7)}, {}});
    pelorin_sim_record_clear();
    pelorin_sim_record(1);
    RunProcedure("CountVsTime");
    pelorin_sim_record(0);

    std::vector<SimCall> calls = camac_test::RecordedOnly({kSimCssa, kSimCsubc, kSimWritePort});
    const int start = AfterSetup(calls);
    ASSERT_GE(start, 0) << "no TDC enable: the set-up did not run";
    calls.erase(calls.begin(), calls.begin() + start);

    const auto fifo = [](int word, int q) {
        camac_test::Action read = Cssa(0, 21, 0, word);
        read.q = q;
        return read;
    };
    camac_test::ExpectActions(calls, {
                                         Cssa(17, 23, 0, 31),
                                         Cssa(17, 23, 1, 31),
                                         Cssa(16, 23, 0, 12),
                                         Cssa(16, 23, 1, 12),
                                         // first pulse: two hits
                                         Cssa(9, 21, 0, 0),
                                         Cssa(25, 23, 0, kAny),
                                         fifo(0x8000, 1),
                                         fifo(static_cast<int>(Word(3, 100)), 1),
                                         fifo(static_cast<int>(Word(20, 7)), 1),
                                         fifo(0, 0),
                                         // second pulse: the header alone
                                         Cssa(9, 21, 0, 0),
                                         Cssa(25, 23, 0, kAny),
                                         fifo(0x8000, 1),
                                         fifo(0, 0),
                                     });
    ExpectRows(histogram[0], {{50.0f, {{3, 1}}}});
    ExpectRows(histogram[1], {{3.5f, {{4, 1}}}});
}

// The bin width is the TDC's before the set-up. The set-up programs 0.5 ns per count; a
// TDC object left at 4 ns per count by an earlier reading keys the rows in 4 ns bins.
TEST_F(CrateTest, HistogramKeysUseTheBinWidthFromBeforeTheSetUp) {
    RunParameters p;
    p.pulses = 1;
    Configure(p);
    crate->tdc->SetResolution(3);
    ASSERT_FLOAT_EQ(crate->tdc->TimeBinNs(), 4.0f);
    Script({{Word(3, 100), Word(17, 1023)}});
    RunProcedure("CountVsTime");
    EXPECT_FLOAT_EQ(crate->tdc->TimeBinNs(), 0.5f) << "the set-up programs 0.5 ns per count";
    ExpectRows(histogram[0], {{400.0f, {{3, 1}}}});
    ExpectRows(histogram[1], {{4092.0f, {{1, 1}}}});
}

}  // namespace
}  // namespace crate_test
