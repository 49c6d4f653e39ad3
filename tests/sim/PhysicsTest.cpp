// What the chips show through the raw entry points: S-curves, time walk and jitter, the
// delay unit's shift, noise and after-pulses, and reproducibility. Statistical checks on
// the stand's behaviour, not fixed numbers.
#include <cmath>
#include <cstdint>
#include <vector>

#include "SimTestSupport.h"

namespace simtest {
namespace {

using SimPhysics = SimTest;

constexpr int kWindowHigh = 1000;  // counts: 500 ns at 0.5 ns per count

// For every channel, the pulses of each code 0..15 with a hit inside the window.
std::vector<std::vector<int>> CountScan(int threshold, int pulses) {
    std::vector<std::vector<int>> counts(32, std::vector<int>(16, 0));
    StartTdc(2);
    for (int code = 0; code < 16; ++code) {
        SetDacs(code, threshold);
        for (int pulse = 0; pulse < pulses; ++pulse) {
            bool seen[32] = {};
            for (const Hit& h : PulseHits()) {
                if (h.time <= kWindowHigh && !seen[h.channel]) {
                    seen[h.channel] = true;
                    ++counts[h.channel][code];
                }
            }
        }
    }
    return counts;
}

// Code at which a rising curve first reaches level, interpolated; -1 if it never does.
double Crossing(const std::vector<int>& curve, double level) {
    for (size_t i = 0; i < curve.size(); ++i) {
        if (curve[i] >= level) {
            if (i == 0) {
                return 0;
            }
            return static_cast<double>(i - 1) + (level - curve[i - 1]) / (curve[i] - curve[i - 1]);
        }
    }
    return -1;
}

TEST_F(SimPhysics, CountScanGivesSCurvesThatMoveUpWithTheThreshold) {
    const int pulses = 100;
    const std::vector<std::vector<int>> low = CountScan(23, pulses);
    const std::vector<std::vector<int>> high = CountScan(30, pulses);
    std::vector<double> midpoints;
    for (int ch = 0; ch < 32; ++ch) {
        const std::vector<int>& curve = low[ch];
        EXPECT_LE(curve[0], 3) << "channel " << ch;
        EXPECT_GE(curve[15], 97) << "channel " << ch;
        const double mid = Crossing(curve, pulses * 0.5);
        EXPECT_GT(mid, 0.5) << "channel " << ch;
        EXPECT_LT(mid, 14.5) << "channel " << ch;
        const double width = Crossing(curve, pulses * 0.84) - Crossing(curve, pulses * 0.16);
        EXPECT_GT(width, 0.4) << "channel " << ch;  // about one code: neither a step...
        EXPECT_LT(width, 3.0) << "channel " << ch;  // ...nor a ramp over the range
        const double moved = Crossing(high[ch], pulses * 0.5);
        EXPECT_GT(moved, mid + 1.0) << "channel " << ch;
        midpoints.push_back(mid);
    }
    // The channels differ from one another.
    double lowest = midpoints[0];
    double highest = midpoints[0];
    for (double m : midpoints) {
        lowest = m < lowest ? m : lowest;
        highest = m > highest ? m : highest;
    }
    EXPECT_GT(highest - lowest, 1.0);
}

struct TimeStats {
    double mean[32];
    double rms[32];
    int n[32];
};

// The first in-window hit of each channel over some pulses.
TimeStats Times(int pulses) {
    double sum[32] = {};
    double sum2[32] = {};
    TimeStats s{};
    for (int pulse = 0; pulse < pulses; ++pulse) {
        bool seen[32] = {};
        for (const Hit& h : PulseHits()) {
            EXPECT_GE(h.time, 0);
            if (h.time <= kWindowHigh && !seen[h.channel]) {
                seen[h.channel] = true;
                sum[h.channel] += h.time;
                sum2[h.channel] += static_cast<double>(h.time) * h.time;
                ++s.n[h.channel];
            }
        }
    }
    for (int ch = 0; ch < 32; ++ch) {
        const int n = s.n[ch] > 0 ? s.n[ch] : 1;
        s.mean[ch] = sum[ch] / n;
        const double var = sum2[ch] / n - s.mean[ch] * s.mean[ch];
        s.rms[ch] = var > 0 ? std::sqrt(var) : 0;
    }
    return s;
}

TEST_F(SimPhysics, MeanTimeFallsAsTheAmplitudeRises) {
    ASSERT_TRUE(pelorin_sim_configure("afterpulses=0"));
    StartTdc(2);
    const int codes[] = {12, 20, 60};
    TimeStats stats[3];
    for (int i = 0; i < 3; ++i) {
        SetDacs(codes[i], 23);
        stats[i] = Times(300);
    }
    for (int ch = 0; ch < 32; ++ch) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_GT(stats[i].n[ch], 280) << "channel " << ch << " code " << codes[i];
            // Inside the default window of 0..500 ns.
            EXPECT_GT(stats[i].mean[ch], 0);
            EXPECT_LT(stats[i].mean[ch], kWindowHigh);
            // RMS in ns: a fraction of a nanosecond to a few.
            EXPECT_GT(stats[i].rms[ch] * 0.5, 0.05) << "channel " << ch;
            EXPECT_LT(stats[i].rms[ch] * 0.5, 5.0) << "channel " << ch;
        }
        EXPECT_GT(stats[0].mean[ch], stats[1].mean[ch] + 1.0) << "channel " << ch;
        EXPECT_GT(stats[1].mean[ch], stats[2].mean[ch] + 0.5) << "channel " << ch;
    }
}

// Mean in-window time of one chip's channels over some pulses, and the share of
// channel-pulses with such a hit.
void ChipTimes(int pulses, double mean[2], double share[2]) {
    double sum[2] = {};
    int n[2] = {};
    for (int pulse = 0; pulse < pulses; ++pulse) {
        bool seen[32] = {};
        for (const Hit& h : PulseHits()) {
            if (h.time <= kWindowHigh && !seen[h.channel]) {
                seen[h.channel] = true;
                sum[h.channel / 16] += h.time;
                ++n[h.channel / 16];
            }
        }
    }
    for (int chip = 0; chip < 2; ++chip) {
        mean[chip] = n[chip] > 0 ? sum[chip] / n[chip] : 0;
        share[chip] = static_cast<double>(n[chip]) / (16.0 * pulses);
    }
}

TEST_F(SimPhysics, DelayUnitShiftsHitTimesMonotonicallyInTheCode) {
    ASSERT_TRUE(pelorin_sim_configure("afterpulses=0"));
    StartTdc(2);
    SetDacs(0, 23);  // as the delay scan leaves the generator: only the unit's pulse fires
    double previous[2] = {-1, -1};
    for (int d = 0; d < 16; ++d) {
        LoadDelay(d, d, d);
        double mean[2];
        double share[2];
        ChipTimes(40, mean, share);
        for (int chip = 0; chip < 2; ++chip) {
            EXPECT_GT(share[chip], 0.97) << "code " << d << " chip " << chip;
            EXPECT_GT(mean[chip], previous[chip] + 2.0) << "code " << d << " chip " << chip;
            EXPECT_LT(mean[chip], kWindowHigh);
            previous[chip] = mean[chip];
        }
    }
    // The fine code alone moves the times too, each unit channel its own chip.
    double mean[2];
    double share[2];
    LoadDelay(1, 14, 5);
    ChipTimes(40, mean, share);
    EXPECT_GT(mean[1], mean[0] + 5.0);
    // No tap bit: nothing passes. Control register not at 0x02: the path is off.
    LoadDelay(5, 5, 16);
    ChipTimes(40, mean, share);
    EXPECT_LT(share[0] + share[1], 0.01);
    LoadDelay(5, 5, 5);
    WritePort(0x37A, 0x00);
    ChipTimes(40, mean, share);
    EXPECT_LT(share[0] + share[1], 0.01);
    WritePort(0x37A, 0x02);
    ChipTimes(40, mean, share);
    EXPECT_GT(share[0] + share[1], 1.9);
}

// Each unit channel delays its own chip by its own tap: with different taps on the two
// channels the chips' times lie the taps' difference apart (12 ns, 24 counts, per tap),
// whichever channel has the longer one.
TEST_F(SimPhysics, EachDelayChannelDelaysItsOwnSlotByItsOwnTap) {
    ASSERT_TRUE(pelorin_sim_configure("afterpulses=0"));
    StartTdc(2);
    SetDacs(0, 23);
    struct Case {
        int tap1, tap2;
    } cases[] = {{2, 9}, {9, 2}, {0, 15}, {7, 7}};
    double sameTaps[2] = {};
    LoadDelay(4, 4, 5);
    double share[2];
    ChipTimes(40, sameTaps, share);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "taps " << c.tap1 << " and " << c.tap2);
        LoadDelay(4, 4, c.tap1, c.tap2);
        double mean[2];
        ChipTimes(40, mean, share);
        EXPECT_GT(share[0], 0.97);
        EXPECT_GT(share[1], 0.97);
        const int taps[2] = {c.tap1, c.tap2};
        for (int chip = 0; chip < 2; ++chip) {
            // Against the same chip at tap 5: only its own channel's tap moves it.
            EXPECT_NEAR(mean[chip] - sameTaps[chip], (taps[chip] - 5) * 24.0, 2.0)
                << "chip " << chip;
        }
    }
}

TEST_F(SimPhysics, NoiseHitsFallAsTheThresholdRises) {
    ASSERT_TRUE(pelorin_sim_configure("afterpulses=0"));
    StartTdc(2);
    // Generator at 0: the pulse's own hits, where a channel fires at all, come before 100 ns
    // (200 counts); every later hit is noise.
    const int thresholds[] = {0, 4, 8, 12, 16, 23};
    const int pulses = 1500;
    int noise[6] = {};
    for (int i = 0; i < 6; ++i) {
        SetDacs(0, thresholds[i]);
        for (int pulse = 0; pulse < pulses; ++pulse) {
            for (const Hit& h : PulseHits()) {
                noise[i] += h.time >= 256 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(noise[0], 32 * pulses / 10);  // frequent at threshold 0
    for (int i = 1; i < 6; ++i) {
        EXPECT_LT(noise[i], noise[i - 1]) << "threshold " << thresholds[i];
    }
    EXPECT_GT(noise[4], 0);  // still there a few codes below the default threshold
    // At the default threshold rare enough that a time scan's RMS stays at the jitter.
    EXPECT_LT(noise[5], 32 * pulses / 2000) << "more than 0.05 % per channel and pulse";
}

TEST_F(SimPhysics, NoiseHitsSpreadEvenlyOverTheWholeTdcRange) {
    // Threshold 14 with the generator at 0: no channel can fire on the pulse, so every hit
    // is noise.
    ASSERT_TRUE(pelorin_sim_configure("afterpulses=0;noise_hits=1000000"));
    StartTdc(4);
    SetDacs(0, 14);
    int bins[8] = {};
    int total = 0;
    int lowest = 1024;
    int highest = -1;
    for (int pulse = 0; pulse < 4000; ++pulse) {
        for (const Hit& h : PulseHits()) {
            ++bins[h.time / 128];
            ++total;
            lowest = h.time < lowest ? h.time : lowest;
            highest = h.time > highest ? h.time : highest;
        }
    }
    ASSERT_GT(total, 800);
    for (int bin = 0; bin < 8; ++bin) {
        EXPECT_GT(bins[bin], total / 8 * 3 / 4)
            << "counts " << bin * 128 << " to " << bin * 128 + 127;
        EXPECT_LT(bins[bin], total / 8 * 5 / 4)
            << "counts " << bin * 128 << " to " << bin * 128 + 127;
    }
    EXPECT_LT(lowest, 20);
    EXPECT_GT(highest, 1003);
}

TEST_F(SimPhysics, AfterPulsesAreRareAndAtLeastAHundredCountsLate) {
    ASSERT_TRUE(pelorin_sim_configure("noise_hits=0"));
    StartTdc(4);
    SetDacs(40, 23);
    int firsts = 0;
    int laters = 0;
    const int pulses = 2000;
    for (int pulse = 0; pulse < pulses; ++pulse) {
        int first[32];
        for (int& t : first) {
            t = -1;
        }
        for (const Hit& h : PulseHits()) {
            if (first[h.channel] < 0) {
                first[h.channel] = h.time;
                ++firsts;
            } else {
                EXPECT_GE(h.time, first[h.channel] + 100);
                EXPECT_LE(h.time, kWindowHigh);
                ++laters;
            }
        }
    }
    EXPECT_EQ(firsts, 32 * pulses);
    EXPECT_GT(laters, firsts / 5000);  // there, so the hit limit and the filter see them
    EXPECT_LT(laters, firsts / 200);   // but rare
}

std::vector<uint16_t> Session() {
    WritePort(0x37A, 0x00);  // delay path off, whatever the last session left
    StartTdc(2);
    std::vector<uint16_t> words;
    const int codes[] = {0, 7, 9, 15, 40};
    for (int code : codes) {
        SetDacs(code, 23);
        for (int pulse = 0; pulse < 60; ++pulse) {
            Fire();
            for (uint16_t w : DrainFifo()) {
                words.push_back(w);
            }
        }
    }
    LoadDelay(3, 11, 6);
    SetDacs(0, 23);
    for (int pulse = 0; pulse < 60; ++pulse) {
        Fire();
        for (uint16_t w : DrainFifo()) {
            words.push_back(w);
        }
    }
    return words;
}

uint64_t Fnv1a(const std::vector<uint16_t>& words) {
    uint64_t h = 0xCBF29CE484222325ULL;
    for (uint16_t w : words) {
        for (int shift = 0; shift < 16; shift += 8) {
            h = (h ^ ((w >> shift) & 0xFF)) * 0x100000001B3ULL;
        }
    }
    return h;
}

// A dead channel never answers, a stuck one answers every pulse below its threshold too, a hot
// one adds a noise hit at about every other pulse; the other channels go on as before.
TEST_F(SimPhysics, FaultyChannelsAnswerAsSet) {
    ASSERT_EQ(pelorin_sim_configure("dead=3;stuck=20;hot=31"), 1);
    StartTdc(2);
    const int pulses = 400;
    for (const int code : {0, 15}) {
        SetDacs(code, 23);
        int hits[32] = {};
        for (int pulse = 0; pulse < pulses; ++pulse) {
            for (const Hit& h : PulseHits()) {
                ++hits[h.channel];
            }
        }
        EXPECT_EQ(hits[3], 0) << "code " << code;
        EXPECT_EQ(hits[20], pulses) << "code " << code;
        if (code == 0) {
            // Below every threshold: only the stuck and the hot channel answer.
            EXPECT_GT(hits[31], pulses * 4 / 10);
            EXPECT_LT(hits[31], pulses * 6 / 10);
            EXPECT_LT(hits[4], 3);
        } else {
            // Above: the hot channel half again above the pulse count, a good one at it.
            EXPECT_GT(hits[31], pulses * 14 / 10);
            EXPECT_EQ(hits[4], pulses);
        }
    }
    ASSERT_EQ(pelorin_sim_configure("dead=;stuck=;hot="), 1);
    SetDacs(15, 23);
    int hits3 = 0;
    for (int pulse = 0; pulse < 50; ++pulse) {
        for (const Hit& h : PulseHits()) {
            hits3 += h.channel == 3 ? 1 : 0;
        }
    }
    EXPECT_EQ(hits3, 50);
}

TEST_F(SimPhysics, SameSeedSameWordsOnEverySystem) {
    const std::vector<uint16_t> first = Session();
    pelorin_sim_reset();
    const std::vector<uint16_t> again = Session();
    EXPECT_EQ(first, again);
    pelorin_sim_reset();
    ASSERT_TRUE(pelorin_sim_configure("seed=7"));
    const std::vector<uint16_t> other = Session();
    EXPECT_NE(first, other);
    ASSERT_TRUE(pelorin_sim_configure("seed=7"));  // setting the seed restarts the stream
    EXPECT_EQ(Session(), other);
    // The words of the default seed, as the Linux build produced them: the Windows build
    // must give the very same, since result files are compared byte for byte.
    EXPECT_EQ(Fnv1a(first), 0x257563A3C3830637ULL)
        << std::hex << Fnv1a(first) << " over " << std::dec << first.size() << " words";
}

}  // namespace
}  // namespace simtest
