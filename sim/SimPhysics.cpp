// What the chips and the delay unit do with a generator pulse, and the event words the TDC
// keeps for it.
//
// Amplitudes are integers in units of 1/1024 of a threshold code, times integers in
// picoseconds, random numbers integer too: a run gives the same words on every system.
#include <cstdint>

#include "sim/SimStand.h"

namespace pelorin_sim {
namespace {

constexpr int64_t kUnit = 1024;                  // amplitude units per threshold code
constexpr int64_t kGainNominal = 3 * kUnit;      // amplitude per generator code
constexpr int64_t kGainSpread = 307;             // +- about 10 %
constexpr int64_t kOffsetSpread = 3000;          // baseline spread, +- about 3 threshold codes
constexpr int64_t kNoiseSigma = 2800;            // discriminator noise, about 0.9 generator code
constexpr int64_t kDelayAmplitude = 60 * kUnit;  // pulse through the delay unit
constexpr int64_t kLatencyPs = 60000;
constexpr int64_t kLatencySpreadPs = 3000;
constexpr int64_t kWalkPs = 12000;         // walk at the threshold
constexpr int64_t kWalkScale = 4 * kUnit;  // overdrive that halves the walk
constexpr int64_t kJitterPs = 400;         // RMS
constexpr int64_t kDeadPs = 20000;         // the discriminator fires once per 20 ns
constexpr int64_t kWidthPs = 20000;        // pulse width: trailing edge after the leading
constexpr int64_t kUnitInsertionPs = 20000;
constexpr int64_t kTapPs = 12000;           // coarse step of the delay unit
constexpr int64_t kCodePs = 750;            // fine step of the delay unit
constexpr int64_t kNoiseScale = 6 * kUnit;  // threshold above baseline that halves noise
constexpr int64_t kNoiseLimit = 256 * kUnit;
constexpr int kMaxWordsPerEvent = 1 + kChannels * 16 * 2;

struct Hit {
    int64_t time;  // picoseconds, later TDC counts
    int edge;      // 0 leading, 1 trailing
};

void Sort(Hit* hits, int count) {
    for (int i = 1; i < count; ++i) {
        const Hit h = hits[i];
        int j = i;
        while (j > 0 && (hits[j - 1].time > h.time ||
                         (hits[j - 1].time == h.time && hits[j - 1].edge > h.edge))) {
            hits[j] = hits[j - 1];
            --j;
        }
        hits[j] = h;
    }
}

// The discriminator of one channel for one pulse of the given amplitude: fires with the
// hit time in picoseconds, or not.
bool Discriminate(Random& random, const ChannelModel& ch, int64_t amplitude, int64_t threshold,
                  int64_t extraPs, int64_t& timePs) {
    const int64_t level = amplitude + ch.offset - threshold;
    if (level + 8 * kNoiseSigma <= 0) {
        return false;  // far below threshold: never fires, no draw needed
    }
    const int64_t overdrive = level + random.Gauss() * kNoiseSigma / 65536;
    if (overdrive <= 0) {
        return false;
    }
    const int64_t walk = kWalkPs * kWalkScale / (kWalkScale + overdrive);
    const int64_t jitter = random.Gauss() * kJitterPs / 65536;
    timePs = ch.latencyPs + walk + jitter + extraPs;
    return true;
}

// Noise hit chance in parts per million at a threshold this far above the baseline.
int64_t NoiseChance(int64_t ppm, int64_t above) {
    if (above < 0) {
        above = 0;
    }
    if (above > kNoiseLimit) {
        return 0;
    }
    const int64_t d3 = kNoiseScale * kNoiseScale * kNoiseScale;
    const int64_t x3 = above * above * above;
    // ppm * d3 / (d3 + x3) without overflow: d3 < 2^38, ppm <= 2^20.
    return ppm * (d3 >> 10) / ((d3 >> 10) + (x3 >> 10));
}

void PushWord(Tdc& tdc, unsigned word) {
    tdc.fifo.push_back(static_cast<uint16_t>(word));
}

void ChipsEvent(State& s, bool doubleWord, bool edge, int resolution, int maxHits) {
    Tdc& tdc = s.tdc;
    const Settings& set = s.settings;
    const bool generatorThere = !set.empty[set.generatorStation];
    const bool thresholdThere = !set.empty[set.thresholdStation];
    const Le32& generator = s.le32[set.generatorStation];
    const Le32& thresholds = s.le32[set.thresholdStation];
    const bool unitPath = s.delay.control == 0x02;
    const int64_t binPs = int64_t{500} << resolution;
    const int64_t maxCount = doubleWord ? 0xFFFF : (edge ? 511 : 1023);

    for (int channel = 0; channel < kChannels; ++channel) {
        const int chip = channel / 16;
        const ChannelModel& ch = s.channels[channel];
        const int64_t threshold = thresholdThere ? int64_t{thresholds.dac2[chip]} * kUnit : 0;
        Hit pulse[2];
        int pulseHits = 0;
        int64_t t = 0;
        if (generatorThere &&
            Discriminate(s.random, ch, int64_t{generator.dac1[chip]} * ch.gain, threshold, 0, t)) {
            pulse[pulseHits++] = {t, 0};
        }
        // Unit channel 1 feeds the chip of slot 1, channel 2 the chip of slot 2.
        if (unitPath && s.delay.tap[chip] >= 0) {
            const int64_t delayPs =
                kUnitInsertionPs + s.delay.tap[chip] * kTapPs + s.delay.code[chip] * kCodePs;
            if (Discriminate(s.random, ch, kDelayAmplitude, threshold, delayPs, t)) {
                pulse[pulseHits++] = {t, 0};
            }
        }
        Sort(pulse, pulseHits);
        if (pulseHits == 2 && pulse[1].time - pulse[0].time < kDeadPs) {
            pulseHits = 1;
        }

        Hit hits[12];
        int count = 0;
        for (int i = 0; i < pulseHits; ++i) {
            const int64_t counts = pulse[i].time > 0 ? pulse[i].time / binPs : 0;
            hits[count++] = {counts, 0};
            if (static_cast<int64_t>(s.random.Below(1000000)) < set.afterpulsePpm) {
                hits[count++] = {counts + 100 + s.random.Below(200), 0};
            }
        }
        const int64_t above = threshold - ch.offset;
        if (static_cast<int64_t>(s.random.Below(1000000)) < NoiseChance(set.noiseHitsPpm, above)) {
            hits[count++] = {1001 + s.random.Below(23), 0};
        }
        if (count == 0) {
            continue;
        }
        if (edge) {
            const int64_t width = kWidthPs / binPs;
            const int leading = count;
            for (int i = 0; i < leading; ++i) {
                hits[count++] = {hits[i].time + (width > 0 ? width : 1), 1};
            }
        }
        Sort(hits, count);

        int kept = 0;
        for (int i = 0; i < count && kept < maxHits; ++i) {
            const int64_t time = hits[i].time;
            if (time > maxCount) {
                break;  // beyond the full scale: not recorded
            }
            ++kept;
            const unsigned chan = static_cast<unsigned>(channel) << 10;
            if (!doubleWord) {
                const unsigned edgeBit = edge ? static_cast<unsigned>(hits[i].edge) << 9 : 0;
                PushWord(tdc, chan | edgeBit | static_cast<unsigned>(time));
            } else {
                const unsigned edgeBit = static_cast<unsigned>(hits[i].edge) << 9;
                PushWord(tdc, chan | edgeBit | 0x100 | static_cast<unsigned>(time >> 8));
                PushWord(tdc, chan | edgeBit | static_cast<unsigned>(time & 0xFF));
            }
        }
    }
}

}  // namespace

void SeedModel(State& s) {
    Random parameters(s.settings.seed ^ 0x5EED0F5C41C0DE5ULL);
    for (ChannelModel& ch : s.channels) {
        ch.gain = parameters.Between(kGainNominal - kGainSpread, kGainNominal + kGainSpread);
        ch.offset = parameters.Between(-kOffsetSpread, kOffsetSpread);
        ch.latencyPs =
            parameters.Between(kLatencyPs - kLatencySpreadPs, kLatencyPs + kLatencySpreadPs);
    }
    s.random.Seed(s.settings.seed);
}

void ChannelResponse(const State& s, int channel, int threshold, double& halfCode,
                     double& noiseCodes) {
    const ChannelModel& ch = s.channels[channel];
    // Half of the pulses fire where the amplitude reaches the threshold: code * gain +
    // offset = threshold; the noise, in amplitude units, is divided by the gain per code.
    halfCode =
        static_cast<double>(int64_t{threshold} * kUnit - ch.offset) / static_cast<double>(ch.gain);
    noiseCodes = static_cast<double>(kNoiseSigma) / static_cast<double>(ch.gain);
}

void GeneratorPulse(State& s) {
    ++s.pulses;
    Tdc& tdc = s.tdc;
    if (tdc.enabled && !s.settings.empty[s.settings.tdcStation] &&
        tdc.FifoSize() + kMaxWordsPerEvent <= kFifoWords) {
        const int mode = tdc.reg[0] >> 14;
        const bool doubleWord = mode >= 2;
        const bool edge = (tdc.reg[0] >> 10) & 1;
        const int resolution = (tdc.reg[0] >> 8) & 3;
        const int maxHits = (tdc.reg[2] & 0xF) == 0 ? 16 : tdc.reg[2] & 0xF;
        PushWord(tdc, 0x8000u | (doubleWord ? 0x4000u : 0u) | (edge ? 0x400u : 0u) |
                          static_cast<unsigned>(resolution << 8));
        if (s.settings.scripted) {
            if (tdc.scriptNext < s.settings.events.size()) {
                for (uint16_t word : s.settings.events[tdc.scriptNext]) {
                    PushWord(tdc, word);
                }
                ++tdc.scriptNext;
            }
        } else {
            ChipsEvent(s, doubleWord, edge, resolution, maxHits);
        }
    }
    if (s.hook != nullptr) {
        s.hook(s.pulses, s.hookContext);
    }
}

void PortWrite(State& s, uint16_t port, uint8_t value) {
    DelayUnit& unit = s.delay;
    if (port == kPortControl) {
        unit.control = value;
        return;
    }
    if (port != kPortData) {
        return;
    }
    if (value == 0x02) {
        // A frame mark: forty bits since the last one make a load.
        if (unit.bits == 40) {
            const uint64_t b = unit.shift;  // first bit received in bit 39
            unit.code[1] = static_cast<int>((b >> 36) & 0xF);
            unit.code[0] = static_cast<int>((b >> 16) & 0xF);
            for (int channel = 0; channel < 2; ++channel) {
                // channel 2's tap pattern comes first (bits 35..20), channel 1's last (15..0);
                // tap bit 0 is sent first. The lowest tap set selects.
                const int top = channel == 1 ? 35 : 15;
                unit.tap[channel] = -1;
                for (int i = 0; i < 16; ++i) {
                    if ((b >> (top - i)) & 1) {
                        unit.tap[channel] = i;
                        break;
                    }
                }
            }
        }
        unit.bits = 0;
        unit.shift = 0;
    } else if ((unit.data & 1) == 0 && (value & 1) != 0) {
        // Rising clock: take the data line.
        if (unit.bits < 40) {
            unit.shift = (unit.shift << 1) | ((value >> 6) & 1);
        }
        ++unit.bits;
    }
    unit.data = value;
}

}  // namespace pelorin_sim
