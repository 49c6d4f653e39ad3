// The delay unit behind the parallel port: loads decoded from the port writes clock edge
// by clock edge.
#include <vector>

#include "SimTestSupport.h"

namespace simtest {
namespace {

using SimDelayUnit = SimTest;

struct Setting {
    int code, tap;
};

Setting Held(int channel) {
    Setting s{-9, -9};
    EXPECT_EQ(pelorin_sim_delay_setting(channel, &s.code, &s.tap), 1);
    return s;
}

TEST_F(SimDelayUnit, LoadOf123WritesGivesBothCodesAndTheTap) {
    struct Case {
        int code1, code2, tap;
        int heldTap;
    } cases[] = {{5, 10, 3, 3},  {0, 0, 0, 0},   {15, 15, 15, 15},
                 {4, 1, 16, -1}, {8, 7, -1, -1}, {1, 8, 9, 9}};
    for (const Case& c : cases) {
        pelorin_sim_record(1);
        pelorin_sim_record_clear();
        LoadDelay(c.code1, c.code2, c.tap);
        EXPECT_EQ(pelorin_sim_record_size(), 123);
        const Setting one = Held(1);
        const Setting two = Held(2);
        EXPECT_EQ(one.code, c.code1) << c.code1 << "/" << c.code2 << "/" << c.tap;
        EXPECT_EQ(two.code, c.code2) << c.code1 << "/" << c.code2 << "/" << c.tap;
        EXPECT_EQ(one.tap, c.heldTap) << c.code1 << "/" << c.code2 << "/" << c.tap;
        EXPECT_EQ(two.tap, c.heldTap) << c.code1 << "/" << c.code2 << "/" << c.tap;
    }
    EXPECT_EQ(pelorin_sim_delay_setting(3, nullptr, nullptr), 0);
}

// Raw data-register writes of one frame: each bit as given, then the closing mark.
void Frame(const std::vector<unsigned char>& writes) {
    WritePort(0x378, 0x02);
    for (unsigned char v : writes) {
        WritePort(0x378, v);
    }
    WritePort(0x378, 0x02);
}

std::vector<unsigned char> Bits(const std::vector<int>& bits) {
    std::vector<unsigned char> writes;
    for (int b : bits) {
        const unsigned char v = b ? 0x40 : 0x00;
        writes.insert(writes.end(), {v, static_cast<unsigned char>(v + 1), v});
    }
    return writes;
}

std::vector<int> FortyBits(int code1, int code2, int tap1, int tap2) {
    std::vector<int> bits;
    for (int pass = 0; pass < 2; ++pass) {
        const int code = pass == 0 ? code2 : code1;
        const int tap = pass == 0 ? tap2 : tap1;
        for (int mask = 8; mask != 0; mask >>= 1) {
            bits.push_back((code & mask) != 0);
        }
        for (int i = 0; i < 16; ++i) {
            bits.push_back(i == tap);
        }
    }
    return bits;
}

TEST_F(SimDelayUnit, OnlyACompleteFrameChangesTheSetting) {
    LoadDelay(6, 9, 4);
    std::vector<int> bits = FortyBits(1, 2, 3, 3);
    bits.pop_back();
    Frame(Bits(bits));  // 39 bits
    EXPECT_EQ(Held(1).code, 6);
    bits.push_back(0);
    bits.push_back(1);
    Frame(Bits(bits));  // 41 bits
    EXPECT_EQ(Held(1).code, 6);
    EXPECT_EQ(Held(2).tap, 4);
    // Each channel takes its own tap pattern.
    Frame(Bits(FortyBits(12, 3, 7, 1)));
    EXPECT_EQ(Held(1).code, 12);
    EXPECT_EQ(Held(1).tap, 7);
    EXPECT_EQ(Held(2).code, 3);
    EXPECT_EQ(Held(2).tap, 1);
}

TEST_F(SimDelayUnit, DataIsTakenOnTheRisingClockOnly) {
    // Every bit with its data line flipped while the clock is high and after it falls: the
    // unit must still see the level present at the rising edge.
    std::vector<unsigned char> writes;
    for (int b : FortyBits(10, 5, 2, 2)) {
        const unsigned char v = b ? 0x40 : 0x00;
        const unsigned char flipped = b ? 0x00 : 0x40;
        writes.insert(writes.end(), {v, static_cast<unsigned char>(v + 1),
                                     static_cast<unsigned char>(flipped + 1), flipped});
    }
    Frame(writes);
    EXPECT_EQ(Held(1).code, 10);
    EXPECT_EQ(Held(2).code, 5);
    EXPECT_EQ(Held(1).tap, 2);
}

}  // namespace
}  // namespace simtest
