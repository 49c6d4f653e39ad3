// What the chips and the delay unit do with a generator pulse, and the event words the TDC
// keeps for it.
//
// Amplitudes are integers in units of 1/1024 of a threshold code, times integers in
// picoseconds, random numbers integer too: a run gives the same words on every system.
#include <algorithm>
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
constexpr int64_t kTapPs = 12000;                  // coarse step of the delay unit
constexpr int64_t kCodePs = 750;                   // fine step of the delay unit
constexpr int64_t kNoiseHalving = 2 * kUnit;       // threshold above baseline that halves noise
constexpr int64_t kRangePs = int64_t{1024} * 500;  // the TDC's range: 1024 counts of 0.5 ns
// The largest noise excursion: the near-Gaussian deviate is bounded.
constexpr int64_t kNoiseMax = Random::kNormalMax * kNoiseSigma / Random::kNormalSigma;
// Beyond this overdrive the walk is zero (kWalkPs * kWalkScale < kOverdriveCap).
constexpr int64_t kOverdriveCap = int64_t{1} << 30;
// From this level on a path fires at every pulse, and the walk is nearly linear in the noise.
constexpr int64_t kSureLevel = 4 * kNoiseMax;
// Hit times of the pulse paths are kept in fine units of 2^-32 TDC counts: a sure path's
// time is then one multiply and add from the deviate, its count one shift.
constexpr int kFineShift = 32;
constexpr int kMaxWordsPerEvent = 1 + kChannels * 16 * 2;

// Time walk in picoseconds at an overdrive above zero. An unsigned 32-bit division: the
// same quotient as in 64 bits, for a fraction of the cost.
int64_t Walk(int64_t overdrive) {
    const int64_t scale = overdrive < kOverdriveCap ? kWalkScale + overdrive : kOverdriveCap;
    return static_cast<uint32_t>(kWalkPs * kWalkScale) / static_cast<uint32_t>(scale);
}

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

// Where an event's words go: the FIFO's free end, which has room for a whole event.
struct Words {
    uint16_t* next;
    void Push(unsigned word) { *next++ = static_cast<uint16_t>(word); }
};

// One pulse path of a channel through its discriminator, near its threshold: the noise
// decides whether it fires and moves the overdrive, which sets the time walk. Gives the
// hit time in fine units, or false. Takes its two deviates, so that the stream stays in
// the caller's registers.
bool FireNear(const ChannelAnswer& ch, int path, int64_t noise, int64_t jitter, int64_t binPs,
              int64_t& fine) {
    const int64_t overdrive = ch.level[path] + noise * kNoiseSigma / Random::kNormalSigma;
    if (overdrive <= 0) {
        return false;
    }
    const int64_t timePs = ch.latencyPs + ch.delayPs[path] + Walk(overdrive) +
                           jitter * kJitterPs / Random::kNormalSigma;
    fine = timePs > 0 ? (timePs << kFineShift) / binPs : 0;
    return true;
}

// A path far above its threshold fires at every pulse; the walk's share of the noise is a
// small linear term there, folded into one time spread with the jitter.
bool Fire(Random& random, const ChannelAnswer& ch, int path, int64_t binPs, int64_t& fine) {
    if (ch.mode[path] == kPathSure) {
        fine = ch.sureFine[path] + random.Normal() * ch.spreadFine[path];
        return true;
    }
    if (ch.mode[path] == kPathSilent) {
        return false;
    }
    const int64_t noise = random.Normal();
    const int64_t jitter = random.Normal();
    return FireNear(ch, path, noise, jitter, binPs, fine);
}

// Integer square root, rounded down.
int64_t SquareRoot(int64_t value) {
    uint64_t rest = static_cast<uint64_t>(value);
    uint64_t root = 0;
    for (uint64_t bit = uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return static_cast<int64_t>(root);
}

// How a pulse path of amplitude level (above the threshold) fires.
void SetPath(ChannelAnswer& ch, int path, bool there, int64_t level, int64_t delayPs,
             int64_t binPs) {
    ch.level[path] = level;
    ch.delayPs[path] = delayPs;
    if (!there || level + kNoiseMax <= 0) {
        // Far below the threshold a path never fires: the noise is bounded.
        ch.mode[path] = kPathSilent;
        return;
    }
    if (level < kSureLevel) {
        ch.mode[path] = kPathNear;
        return;
    }
    ch.mode[path] = kPathSure;
    ch.sureFine[path] = ((ch.latencyPs + Walk(level) + delayPs) << kFineShift) / binPs;
    // The walk's slope times the noise, added in quadrature to the jitter.
    const int64_t scale = kWalkScale + level;
    const int64_t walkSpread = kWalkPs * kWalkScale * kNoiseSigma / scale / scale;
    const int64_t spreadPs = SquareRoot(kJitterPs * kJitterPs + walkSpread * walkSpread);
    ch.spreadFine[path] = (spreadPs << kFineShift) / (Random::kNormalSigma * binPs);
}

// A chance in parts per million as a 32-bit fraction: a draw of 32 bits below it happens.
uint64_t Fraction32(int64_t ppm) {
    return (static_cast<uint64_t>(ppm) << 32) / 1000000;
}

// Noise hit chance (units of 2^-32) at a threshold this far above the channel's baseline:
// ppm at the baseline or below it, halving every kNoiseHalving above it, linear in between.
uint64_t NoiseChance(int64_t ppm, int64_t above) {
    if (above < 0) {
        above = 0;
    }
    const int64_t halvings = above / kNoiseHalving;
    if (halvings >= 40) {
        return 0;
    }
    const uint64_t from = Fraction32(ppm) >> halvings;
    const uint64_t to = from >> 1;
    return from - (from - to) * static_cast<uint64_t>(above % kNoiseHalving) / kNoiseHalving;
}

// The response of every channel to the present module settings; worked out again only when
// one of its inputs changed since the last pulse.
const Response& CurrentResponse(State& s, int resolution) {
    const Settings& set = s.settings;
    const bool generatorThere = !set.empty[set.generatorStation];
    const bool thresholdThere = !set.empty[set.thresholdStation];
    const Le32& generator = s.le32[set.generatorStation];
    const Le32& thresholds = s.le32[set.thresholdStation];
    const bool unitPath = s.delay.control == 0x02;
    const int64_t inputs[kResponseInputs] = {
        generatorThere,     thresholdThere,     generator.dac1[0], generator.dac1[1],
        thresholds.dac2[0], thresholds.dac2[1], unitPath,          s.delay.tap[0],
        s.delay.tap[1],     s.delay.code[0],    s.delay.code[1],   set.noiseHitsPpm,
        set.afterpulsePpm,  resolution};
    Response& r = s.response;
    if (r.valid && std::equal(inputs, inputs + kResponseInputs, r.inputs)) {
        return r;
    }
    std::copy(inputs, inputs + kResponseInputs, r.inputs);
    r.valid = true;
    r.afterpulse = Chance::Of(Fraction32(set.afterpulsePpm));
    const int64_t binPs = int64_t{500} << resolution;
    for (int channel = 0; channel < kChannels; ++channel) {
        const int chip = channel / 16;
        const ChannelModel& model = s.channels[channel];
        ChannelAnswer& ch = r.channel[channel];
        const int64_t threshold = thresholdThere ? int64_t{thresholds.dac2[chip]} * kUnit : 0;
        ch.latencyPs = model.latencyPs;
        SetPath(ch, 0, generatorThere,
                int64_t{generator.dac1[chip]} * model.gain + model.offset - threshold, 0, binPs);
        // Unit channel 1 feeds the chip of slot 1, channel 2 the chip of slot 2.
        const int tap = s.delay.tap[chip];
        SetPath(ch, 1, unitPath && tap >= 0, kDelayAmplitude + model.offset - threshold,
                kUnitInsertionPs + tap * kTapPs + s.delay.code[chip] * kCodePs, binPs);
        ch.noise = Chance::Of(NoiseChance(set.noiseHitsPpm, threshold - model.offset));
        ch.oneByte = ch.noise.byteBelow + r.afterpulse.byteBelow <= 256;
    }
    return r;
}

// The words of one channel's hits, in time order, at most maxHits of them and none beyond
// the full scale of the word.
uint16_t* PushHits(uint16_t* out, unsigned channel, Hit* hits, int count, bool doubleWord,
                   bool edge, int maxHits, int64_t maxCount) {
    Words words{out};
    Sort(hits, count);
    const unsigned chan = channel << 10;
    for (int i = 0; i < count && i < maxHits; ++i) {
        const int64_t time = hits[i].time;
        if (time > maxCount) {
            break;  // beyond the full scale: not recorded
        }
        if (!doubleWord) {
            const unsigned edgeBit = edge ? static_cast<unsigned>(hits[i].edge) << 9 : 0;
            words.Push(chan | edgeBit | static_cast<unsigned>(time));
        } else {
            const unsigned edgeBit = static_cast<unsigned>(hits[i].edge) << 9;
            words.Push(chan | edgeBit | 0x100 | static_cast<unsigned>(time >> 8));
            words.Push(chan | edgeBit | static_cast<unsigned>(time & 0xFF));
        }
    }
    return words.next;
}

void ChipsEvent(State& s, Words& words, bool doubleWord, bool edge, int resolution, int maxHits) {
    // The stream in a local copy, kept in registers over the loop.
    Random random = s.random;
    const Response& response = CurrentResponse(s, resolution);
    const int64_t maxCount = doubleWord ? 0xFFFF : (edge ? 511 : 1023);
    const bool plainWords = !doubleWord && !edge;
    const int64_t binPs = int64_t{500} << resolution;
    const int64_t deadFine = (kDeadPs << kFineShift) / binPs;
    auto counts = [](int64_t fine) -> int64_t { return fine > 0 ? fine >> kFineShift : 0; };
    const Chance afterpulseChance = response.afterpulse;
    uint16_t* out = words.next;  // in a register over the loop

    const uint32_t dead = s.settings.dead;
    const uint32_t stuck = s.settings.stuck;
    const uint32_t hot = s.settings.hot;
    for (int channel = 0; channel < kChannels; ++channel) {
        const uint32_t bit = uint32_t{1} << channel;
        if ((dead & bit) != 0) {
            continue;  // a dead channel: no hit, no noise
        }
        const ChannelAnswer& ch = response.channel[channel];
        int64_t pulse[2];
        int pulseHits = 0;
        if (Fire(random, ch, 0, binPs, pulse[0])) {
            pulseHits = 1;
        } else if ((stuck & bit) != 0) {
            // A stuck discriminator: a hit at the channel's latency at every pulse.
            pulse[0] = (ch.latencyPs << kFineShift) / binPs;
            pulseHits = 1;
        }
        if (ch.mode[1] != kPathSilent && Fire(random, ch, 1, binPs, pulse[pulseHits])) {
            ++pulseHits;
            if (pulseHits == 2) {
                if (pulse[1] < pulse[0]) {
                    std::swap(pulse[0], pulse[1]);
                }
                if (pulse[1] - pulse[0] < deadFine) {
                    pulseHits = 1;  // the discriminator is still busy with the first
                }
            }
        }
        const bool isHot = (hot & bit) != 0;
        if (pulseHits == 0 && ch.noise.byteBelow == 0 && !isHot) {
            continue;
        }

        bool noise = false;
        bool afterpulse = false;
        if (pulseHits == 0) {
            noise = random.Happens(ch.noise);
        } else if (ch.oneByte) {
            // One byte for both: its low values are the noise hit's first step, its high
            // values the after-pulse's.
            const uint32_t byte = random.Byte();
            noise = byte < ch.noise.byteBelow && random.Then(ch.noise);
            afterpulse = byte >= 256 - afterpulseChance.byteBelow && random.Then(afterpulseChance);
        } else {
            noise = random.Happens(ch.noise);
            afterpulse = random.Happens(afterpulseChance);
        }
        if (isHot && !noise) {
            noise = random.Below(2) == 0;  // a hot channel: a noise hit at every other pulse
        }
        if (pulseHits == 1 && !(noise || afterpulse) && plainWords) {
            // The common case: one hit, one word.
            const int64_t time = counts(pulse[0]);
            if (time <= maxCount) {
                *out++ = static_cast<uint16_t>((static_cast<unsigned>(channel) << 10) |
                                               static_cast<unsigned>(time));
            }
            continue;
        }

        Hit hits[12];
        int count = 0;
        for (int i = 0; i < pulseHits; ++i) {
            const int64_t at = counts(pulse[i]);
            hits[count++] = {at, 0};
            if (i == 0 ? afterpulse : random.Happens(afterpulseChance)) {
                hits[count++] = {at + 100 + random.Below(200), 0};
            }
        }
        if (noise) {
            // Uniform in time over the whole range of the TDC.
            hits[count++] = {static_cast<int64_t>(random.Below(kRangePs)) / binPs, 0};
        }
        if (edge) {
            const int64_t width = kWidthPs / binPs;
            const int leading = count;
            for (int i = 0; i < leading; ++i) {
                hits[count++] = {hits[i].time + (width > 0 ? width : 1), 1};
            }
        }
        out = PushHits(out, static_cast<unsigned>(channel), hits, count, doubleWord, edge, maxHits,
                       maxCount);
    }
    words.next = out;
    s.random = random;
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
    s.response.valid = false;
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
        const std::vector<uint16_t>* script = nullptr;
        if (s.settings.eventsRepeat && tdc.scriptNext == s.settings.events.size()) {
            tdc.scriptNext = 0;
        }
        if (s.settings.scripted && tdc.scriptNext < s.settings.events.size()) {
            script = &s.settings.events[tdc.scriptNext++];
        }
        Words words{tdc.Room(script != nullptr ? 1 + script->size() : kMaxWordsPerEvent)};
        words.Push(0x8000u | (doubleWord ? 0x4000u : 0u) | (edge ? 0x400u : 0u) |
                   static_cast<unsigned>(resolution << 8));
        if (script != nullptr) {
            for (uint16_t word : *script) {
                words.Push(word);
            }
        } else if (!s.settings.scripted) {
            ChipsEvent(s, words, doubleWord, edge, resolution, maxHits);
        }
        tdc.fifoEnd = static_cast<size_t>(words.next - tdc.fifo.data());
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
