// Helpers for the simulated stand's tests: the entry points as this test program calls
// them (the library is linked directly) and a few stand actions made of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "camac/StandLibraries.h"
#include "sim/SimControl.h"

extern "C" {
int PELORIN_LIBCALL cdroute(const char*, const char*, int, const char*, int);
int PELORIN_LIBCALL cdchn(int, int, int);
int PELORIN_LIBCALL ccctype(int, int, int);
int PELORIN_LIBCALL cdreg(int*, int, int, int, int);
int PELORIN_LIBCALL cccbyp(int, int);
int PELORIN_LIBCALL cccoff(int, int);
int PELORIN_LIBCALL ccci(int, int);
int PELORIN_LIBCALL cccc(int);
int PELORIN_LIBCALL cccz(int);
int PELORIN_LIBCALL cssa(int, int, unsigned short*, int*);
int PELORIN_LIBCALL csubc(int, int, unsigned short*, int*);
int PELORIN_LIBCALL qrespn(void);
int PELORIN_LIBCALL xrespn(void);
void PELORIN_LIBCALL OpenDriver(void);
void PELORIN_LIBCALL CloseDriver(void);
int PELORIN_LIBCALL IsDriverOpened(void);
int PELORIN_LIBCALL ActiveHW(void);
void PELORIN_LIBCALL WritePort(unsigned short, unsigned char);
}

namespace simtest {

constexpr int kTdc = 21;
constexpr int kGenerator = 23;

inline int Ext(int n, int a, int b = 1, int c = 1) {
    int ext = -1;
    cdreg(&ext, b, c, n, a);
    return ext;
}

struct Answer {
    uint16_t data;
    bool q;
};

// One action F at (b, 1, n, a); data is sent by writes and commands.
inline Answer Act(int f, int n, int a, uint16_t data = 0, int b = 1) {
    unsigned short word = data;
    int q = -1;
    cssa(f, Ext(n, a, b), &word, &q);
    return {word, q == 1};
}

inline void Fire(int station = kGenerator) {
    Act(25, station, 0);
}

// Register writes as a set-up would make them, then clear and enable.
inline void StartTdc(int maxHits, int resolution = 0, int edge = 0) {
    Act(17, kTdc, 2, static_cast<uint16_t>(maxHits));
    Act(17, kTdc, 0, static_cast<uint16_t>((resolution << 8) | (edge << 10)));
    Act(9, kTdc, 0);
    Act(26, kTdc, 1);
}

// First DAC (generator code) and second DAC (threshold) of both chips at one station.
inline void SetDacs(int code, int threshold, int station = kGenerator) {
    for (int a = 0; a < 2; ++a) {
        Act(16, station, a, static_cast<uint16_t>(code));
        Act(17, station, a, static_cast<uint16_t>(threshold));
    }
}

// Every word in the FIFO, until it answers without Q.
inline std::vector<uint16_t> DrainFifo() {
    std::vector<uint16_t> words;
    for (;;) {
        const Answer w = Act(0, kTdc, 0);
        if (!w.q) {
            return words;
        }
        words.push_back(w.data);
    }
}

struct Hit {
    int channel;
    int time;  // TDC counts
};

// One pulse read back as hits, single-word format with edge recording off.
inline std::vector<Hit> PulseHits() {
    Act(9, kTdc, 0);
    Fire();
    std::vector<Hit> hits;
    const std::vector<uint16_t> words = DrainFifo();
    for (size_t i = 1; i < words.size(); ++i) {
        hits.push_back({(words[i] >> 10) & 0x1F, words[i] & 0x3FF});
    }
    return hits;
}

// A delay unit load as the port sees it: 40 bits clocked on bit 0 with the data on bit 6,
// channel 2's code (high bit first), its tap pattern (bit 0 first), then channel 1's. A tap
// outside 0..15 sets no tap bit.
inline void LoadDelay(int code1, int code2, int tap1, int tap2) {
    auto bit = [](bool one) {
        const unsigned char v = one ? 0x40 : 0x00;
        WritePort(0x378, v);
        WritePort(0x378, static_cast<unsigned char>(v + 1));
        WritePort(0x378, v);
    };
    WritePort(0x37A, 0x02);
    WritePort(0x378, 0x02);
    for (int pass = 0; pass < 2; ++pass) {
        const int code = pass == 0 ? code2 : code1;
        const int tap = pass == 0 ? tap2 : tap1;
        for (int mask = 8; mask != 0; mask >>= 1) {
            bit((code & mask) != 0);
        }
        for (int i = 0; i < 16; ++i) {
            bit(tap == i);
        }
    }
    WritePort(0x378, 0x02);
}

// The same tap on both channels, as the delay controller loads them.
inline void LoadDelay(int code1, int code2, int tap) {
    LoadDelay(code1, code2, tap, tap);
}

class SimTest : public ::testing::Test {
  protected:
    void SetUp() override { pelorin_sim_reset(); }
    void TearDown() override { pelorin_sim_reset(); }
};

}  // namespace simtest
