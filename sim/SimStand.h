// The simulated stand's state, shared by the files of the simulator library.
//
// One instance per process, reached through Stand(); it is built at first use, so no
// global constructor runs before the program's own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimControl.h"
#include "sim/SimRandom.h"

namespace pelorin_sim {

constexpr int kStations = 24;  // stations 1 to 23; index 0 unused
constexpr int kChannels = 32;  // TDC channels: 0..15 chip of slot 1, 16..31 chip of slot 2
constexpr size_t kFifoWords = 32768;
constexpr uint16_t kPortData = 0x378;
constexpr uint16_t kPortControl = 0x37A;

// Everything a test can set; see SimControl.h for the keys.
struct Settings {
    bool channelFails = false;
    bool empty[kStations] = {};
    int modeLoadAfter = 1;  // F13 tests until a mode load completes; 0: never
    int powerupMode = 1;
    bool portOff = false;
    int tdcStation = 21;
    int generatorStation = 23;
    int thresholdStation = 23;
    uint64_t seed = 20261220;
    bool scripted = false;
    bool eventsRepeat = false;  // after the last scripted event the script starts again
    std::vector<std::vector<uint16_t>> events;
    int64_t noiseHitsPpm = 300000;  // noise hit chance per channel and pulse at threshold 0
    int64_t afterpulsePpm = 500;    // after-pulse chance per pulse hit
    int64_t pulseRate = 0;          // most generator pulses per second; 0: as fast as it can
    // Faulty channels, one bit per TDC channel (bit 0: channel 0 of slot 1's chip, bit 16:
    // channel 0 of slot 2's): a dead one never fires, a stuck one fires at every pulse
    // whatever its amplitude, a hot one also gives a noise hit at every other pulse.
    uint32_t dead = 0;
    uint32_t stuck = 0;
    uint32_t hot = 0;
};

// Parses "key=value;key=value" onto a copy of settings; false (and settings untouched) when
// a key or a value is not understood. Keys that take effect at once are listed in changed.
struct Changed {
    bool seed = false;
    bool powerupMode = false;
    bool events = false;
    bool pulseRate = false;
};
bool ParseSettings(const char* text, Settings& settings, Changed& changed, std::string& problem);

// Per-channel behaviour of the two chips, drawn from the seed.
struct ChannelModel {
    int64_t gain;       // generator code -> amplitude, amplitude units per code
    int64_t offset;     // baseline, amplitude units
    int64_t latencyPs;  // fixed part of the hit time
};

struct Tdc {
    uint16_t reg[5] = {};
    bool enabled = false;
    int loadStep = 0;  // 0 idle, 1 started (F30), 2 mode chosen, 3 executed (F25)
    int loadMode = 0;
    int loadTests = 0;                                               // F13 tests since the execute
    std::vector<uint16_t> fifo = std::vector<uint16_t>(kFifoWords);  // words fifoRead..fifoEnd
    size_t fifoRead = 0;
    size_t fifoEnd = 0;
    size_t scriptNext = 0;

    size_t FifoSize() const { return fifoEnd - fifoRead; }
    // Room for count more words after the last one: the unread words move to the front
    // first, and the storage grows only when that is not enough.
    uint16_t* Room(size_t count) {
        if (fifoEnd + count > fifo.size()) {
            std::copy(fifo.begin() + static_cast<std::ptrdiff_t>(fifoRead),
                      fifo.begin() + static_cast<std::ptrdiff_t>(fifoEnd), fifo.begin());
            fifoEnd -= fifoRead;
            fifoRead = 0;
            if (fifoEnd + count > fifo.size()) {
                fifo.resize(fifoEnd + count);
            }
        }
        return fifo.data() + fifoEnd;
    }
};

struct Le32 {
    uint16_t dac1[2] = {};
    uint16_t dac2[2] = {};
    uint16_t control = 0;
};

struct DelayUnit {
    uint8_t data = 0;
    uint8_t control = 0;
    bool driverOpen = false;
    uint64_t shift = 0;  // bits received since the frame began, first bit highest
    int bits = 0;
    int code[2] = {};       // channel 1, channel 2
    int tap[2] = {-1, -1};  // tap index per channel; -1 no tap bit
};

// How one channel answers a pulse under the present settings: worked out once when a
// setting changes, not at every pulse.
enum PathMode : uint8_t {
    kPathSilent,  // far below the threshold: never fires
    kPathNear,    // the noise decides, and sets the walk
    kPathSure,    // far above: fires at every pulse
};
struct ChannelAnswer {
    PathMode mode[2];       // generator path, unit path
    int64_t level[2];       // amplitude + offset - threshold, amplitude units
    int64_t delayPs[2];     // the path's delay
    int64_t sureFine[2];    // when sure: latency, walk and delay, in 2^-32 TDC counts
    int64_t spreadFine[2];  // when sure: time spread per deviate unit, 2^-32 TDC counts
    int64_t latencyPs;      // the channel's latency
    Chance noise;           // of a noise hit per pulse
    bool oneByte;           // the noise hit and an after-pulse fit into one byte's values
};

// Everything a pulse's hits depend on besides the random stream; a response is valid for
// the inputs it was worked out from.
constexpr int kResponseInputs = 14;
struct Response {
    bool valid = false;
    int64_t inputs[kResponseInputs] = {};
    Chance afterpulse;  // of an after-pulse per hit
    ChannelAnswer channel[kChannels] = {};
};

struct State {
    Settings settings;
    Random random;
    ChannelModel channels[kChannels] = {};
    Response response;
    Tdc tdc;
    Le32 le32[kStations];
    DelayUnit delay;
    bool lastQ = false;
    bool lastX = false;
    long pulses = 0;
    // The generator's pace at a set pulse rate: when the pacing started and the pulses fired
    // since.
    std::chrono::steady_clock::time_point paceStart{};
    int64_t pacedPulses = 0;
    bool recording = false;
    std::vector<SimCall> record;
    SimPulseHook hook = nullptr;
    void* hookContext = nullptr;
};

// Out of line and cold: what runs once, or only while a test records, stays off the entry
// points' own path.
#if defined(__GNUC__)
#define PELORIN_SIM_COLD __attribute__((noinline, cold))
#else
#define PELORIN_SIM_COLD
#endif

// The one stand of the process, null until the first call into the library builds it.
extern State* g_stand;
// Builds the stand at power-up and applies PELORIN_SIM.
State& NewStand();
// The one stand of the process; the first call also applies PELORIN_SIM.
inline State& Stand() {
    return g_stand != nullptr ? *g_stand : NewStand();
}
// Power-up: default settings, modules cleared, record empty and off, no hook.
void PowerUp(State& s);
// Applies what changed settings mean to the modules now.
void ApplyChanged(State& s, const Changed& changed);
// Draws the chip parameters from the seed and restarts the random stream.
void SeedModel(State& s);
// One generator pulse: the TDC event, the pulse count, the hook.
void GeneratorPulse(State& s);
// The generator code at which a channel fires on half of the pulses at a threshold code, and
// its discriminator noise in generator codes.
void ChannelResponse(const State& s, int channel, int threshold, double& halfCode,
                     double& noiseCodes);
// One byte written to an I/O port: the delay unit follows its data and control lines.
void PortWrite(State& s, uint16_t port, uint8_t value);

}  // namespace pelorin_sim
