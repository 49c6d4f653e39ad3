// The TDC model: control registers, read-only mode bits, clear and enable, the FIFO and
// the event words it holds for each generator pulse in every format.
#include <algorithm>
#include <vector>

#include "SimTestSupport.h"

namespace simtest {
namespace {

using SimTdc = SimTest;

TEST_F(SimTdc, RegisterZeroKeepsItsModeBitsAgainstWrites) {
    Act(17, kTdc, 0, 0xFFFF);
    EXPECT_EQ(Act(1, kTdc, 0).data, 0x7FFF);  // mode 1 stays, every other bit written
    Act(17, kTdc, 0, 0x8300);
    EXPECT_EQ(Act(1, kTdc, 0).data, 0x4300);
}

TEST_F(SimTdc, ModeLoadNeedsItsWholeSequence) {
    struct Case {
        std::vector<int> functions;  // before the F13 test
        int mode;                    // read back afterwards
    } cases[] = {
        {{9, 30, 22, 25}, 2}, {{30, 23, 25}, 3}, {{9, 30, 25}, 1},  // no mode chosen
        {{9, 22, 25}, 1},                                           // not started
        {{9, 30, 22}, 1},                                           // not executed
        {{30, 20, 25, 9}, 0},  // a clear after the execute does not stop it
    };
    for (const Case& c : cases) {
        pelorin_sim_reset();
        for (int f : c.functions) {
            Act(f, kTdc, 0);
        }
        Act(13, kTdc, 0);
        EXPECT_EQ(Act(1, kTdc, 0).data >> 14, c.mode) << "functions from F" << c.functions[0];
    }
}

TEST_F(SimTdc, EventsComeOnlyWhileEnabledAndClearEmptiesWithoutDisabling) {
    ASSERT_TRUE(pelorin_sim_configure("events=0001/0002/0003"));
    Fire();  // not enabled since power-up: no event, and the script does not move
    EXPECT_TRUE(DrainFifo().empty());
    Act(26, kTdc, 1);
    Fire();
    Act(9, kTdc, 0);
    Fire();
    EXPECT_EQ(DrainFifo(), (std::vector<uint16_t>{0x8000, 0x0002}));
    const Answer empty = Act(0, kTdc, 0);
    EXPECT_FALSE(empty.q);
    EXPECT_EQ(empty.data, 0);
    // Dataway initialise stops acquisition and empties the FIFO.
    Fire();
    int ext = 0;
    cdreg(&ext, 1, 1, 1, 8);
    cccz(ext);
    EXPECT_TRUE(DrainFifo().empty());
    Fire();
    EXPECT_TRUE(DrainFifo().empty());
}

TEST_F(SimTdc, ScriptedEventsInOrderThenHeadersOnly) {
    ASSERT_TRUE(pelorin_sim_configure("events=0C64,0CC8,1432//0c10"));
    StartTdc(2, 3, 1);
    for (int i = 0; i < 5; ++i) {
        Fire();
    }
    const uint16_t h = 0x8000 | 0x0400 | 0x0300;  // edge flag and resolution from register 0
    EXPECT_EQ(DrainFifo(), (std::vector<uint16_t>{h, 0x0C64, 0x0CC8, 0x1432, h, h, 0x0C10, h, h}));
}

TEST_F(SimTdc, ScriptedEventsThatRepeatStartAgainAfterTheLast) {
    ASSERT_TRUE(pelorin_sim_configure("events=0C64//0c10;events_repeat=1"));
    StartTdc(2, 3, 1);
    for (int i = 0; i < 7; ++i) {
        Fire();
    }
    const uint16_t h = 0x8000 | 0x0400 | 0x0300;
    EXPECT_EQ(DrainFifo(),
              (std::vector<uint16_t>{h, 0x0C64, h, h, 0x0C10, h, 0x0C64, h, h, 0x0C10, h, 0x0C64}));
}

// Each pulse's words as the TDC keeps them, decoded back into (channel, edge, time).
struct Decoded {
    uint16_t header;
    std::vector<int> channel, edge, time;
};

std::vector<Decoded> Events(const std::vector<uint16_t>& words, bool doubleWord) {
    std::vector<Decoded> events;
    for (size_t i = 0; i < words.size(); ++i) {
        const uint16_t w = words[i];
        if (w & 0x8000) {
            events.push_back({w, {}, {}, {}});
            continue;
        }
        EXPECT_FALSE(events.empty()) << "a data word before any header";
        if (events.empty()) {
            return events;
        }
        Decoded& e = events.back();
        if (!doubleWord) {
            const bool edge = (e.header & 0x0400) != 0;
            e.channel.push_back((w >> 10) & 0x1F);
            e.edge.push_back(edge ? (w >> 9) & 1 : 0);
            e.time.push_back(edge ? w & 0x1FF : w & 0x3FF);
            continue;
        }
        // High byte word first, then the low byte word of the same channel and edge.
        EXPECT_TRUE(w & 0x100) << "double-word hit must begin with its high byte";
        EXPECT_LT(i + 1, words.size());
        if (i + 1 >= words.size()) {
            return events;
        }
        const uint16_t low = words[++i];
        EXPECT_FALSE(low & 0x8100) << std::hex << low;
        EXPECT_EQ(low & 0x7E00, w & 0x7E00) << "channel and edge of the two words";
        e.channel.push_back((w >> 10) & 0x1F);
        e.edge.push_back((w >> 9) & 1);
        e.time.push_back(((w & 0xFF) << 8) + (low & 0xFF));
    }
    return events;
}

TEST_F(SimTdc, PhysicsEventsFollowTheFormatOfModeResolutionEdgeAndHitLimit) {
    struct Case {
        int mode, resolution, edge, maxHitsRegister;
    } cases[] = {{1, 0, 0, 2}, {0, 1, 0, 1},  {1, 0, 1, 4}, {2, 0, 0, 2},
                 {3, 2, 1, 0}, {1, 3, 0, 16}, {1, 0, 0, 0}};
    for (const Case& c : cases) {
        pelorin_sim_reset();
        ASSERT_TRUE(pelorin_sim_configure("noise_hits=400000;afterpulses=300000"));
        if (c.mode != 1) {
            for (int f : {30, 20 + c.mode, 25, 13}) {
                Act(f, kTdc, 0);
            }
        }
        StartTdc(c.maxHitsRegister, c.resolution, c.edge);
        SetDacs(40, 10);     // every channel fires, and noise is frequent
        LoadDelay(3, 9, 2);  // a second pulse through the delay unit
        const bool doubleWord = c.mode >= 2;
        const int maxHits = c.maxHitsRegister == 0 ? 16 : c.maxHitsRegister;
        const int fullScale = doubleWord ? 0xFFFF : (c.edge ? 511 : 1023);
        const uint16_t header = static_cast<uint16_t>(0x8000 | (doubleWord ? 0x4000 : 0) |
                                                      (c.edge << 10) | (c.resolution << 8));
        int most = 0;
        int trailing = 0;
        for (int pulse = 0; pulse < 50; ++pulse) {
            Fire();
        }
        const std::vector<Decoded> events = Events(DrainFifo(), doubleWord);
        ASSERT_EQ(events.size(), 50u) << "mode " << c.mode;
        for (const Decoded& e : events) {
            ASSERT_EQ(e.header, header) << "mode " << c.mode;
            int perChannel = 0;
            for (size_t i = 0; i < e.channel.size(); ++i) {
                ASSERT_LE(e.time[i], fullScale);
                trailing += e.edge[i];
                if (i > 0 && e.channel[i] == e.channel[i - 1]) {
                    // Hits of one channel come in time order, leading before trailing.
                    ASSERT_GE(e.time[i], e.time[i - 1]) << "mode " << c.mode;
                    ++perChannel;
                } else {
                    ASSERT_TRUE(i == 0 || e.channel[i] > e.channel[i - 1])
                        << "channels must rise, mode " << c.mode;
                    perChannel = 1;
                }
                ASSERT_LE(perChannel, maxHits) << "mode " << c.mode;
                most = std::max(most, perChannel);
            }
            // Every channel fires on the generator's pulse.
            std::vector<int> channels = e.channel;
            channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
            EXPECT_EQ(channels.size(), 32u) << "mode " << c.mode;
        }
        // Two pulses, after-pulses and noise give more hits than a small limit lets through.
        if (maxHits <= 2) {
            EXPECT_EQ(most, maxHits) << "mode " << c.mode;
        } else {
            EXPECT_GE(most, 3) << "mode " << c.mode;
        }
        if (c.edge) {
            EXPECT_GT(trailing, 0);
        } else {
            EXPECT_EQ(trailing, 0);
        }
    }
}

TEST_F(SimTdc, TimesCountInBinsOfTheResolution) {
    // The same pulses measured at resolution 0 and 2: times scale by four.
    double sum[2] = {0, 0};
    int n[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        pelorin_sim_reset();
        ASSERT_TRUE(pelorin_sim_configure("noise_hits=0;afterpulses=0"));
        StartTdc(1, pass == 0 ? 0 : 2);
        SetDacs(40, 23);
        for (int pulse = 0; pulse < 50; ++pulse) {
            Fire();
        }
        for (const Decoded& e : Events(DrainFifo(), false)) {
            for (int t : e.time) {
                sum[pass] += t;
                ++n[pass];
            }
        }
    }
    ASSERT_EQ(n[0], 50 * 32);
    ASSERT_EQ(n[1], 50 * 32);
    const double ratio = sum[0] / sum[1];
    EXPECT_GT(ratio, 3.9);
    EXPECT_LT(ratio, 4.1);
}

TEST_F(SimTdc, FullFifoTakesNoMoreEvents) {
    ASSERT_TRUE(pelorin_sim_configure("events="));
    StartTdc(2);
    for (int pulse = 0; pulse < 100000; ++pulse) {
        Fire();
    }
    const std::vector<uint16_t> words = DrainFifo();
    EXPECT_GT(words.size(), 16000u);
    EXPECT_LE(words.size(), 32768u);
    Fire();
    EXPECT_EQ(DrainFifo().size(), 1u);  // room again once read
}

}  // namespace
}  // namespace simtest
