// The crate as the controller library offers it: register declarations, single actions,
// block transfers, Q and X, and the record of calls.
#include <cstring>
#include <vector>

#include "SimTestSupport.h"

namespace simtest {
namespace {

using SimPlumbing = SimTest;

TEST_F(SimPlumbing, DeclaredRegistersReachTheirOwnStationAndSubaddress) {
    // Each TDC control register keeps its own word; the declaration picks which one.
    for (int a = 1; a <= 4; ++a) {
        EXPECT_TRUE(Act(17, kTdc, a, static_cast<uint16_t>(0x1100 + a)).q);
    }
    for (int a = 1; a <= 4; ++a) {
        const Answer r = Act(1, kTdc, a);
        EXPECT_TRUE(r.q) << "A" << a;
        EXPECT_EQ(r.data, 0x1100 + a) << "A" << a;
    }
    // Two declarations of different registers keep apart when used in turn.
    int ext2 = 0;
    int ext3 = 0;
    cdreg(&ext2, 1, 1, kTdc, 2);
    cdreg(&ext3, 1, 1, kTdc, 3);
    EXPECT_NE(ext2, ext3);
    unsigned short word = 0;
    int q = 0;
    cssa(1, ext3, &word, &q);
    EXPECT_EQ(word, 0x1103);
    cssa(1, ext2, &word, &q);
    EXPECT_EQ(word, 0x1102);
}

TEST_F(SimPlumbing, NobodyAnswersWhereNoModuleSits) {
    struct Case {
        int b, c, n, a;
    } cases[] = {{1, 1, 5, 0}, {1, 1, 22, 1}, {2, 1, kTdc, 1}, {1, 2, kTdc, 1},
                 {1, 1, 1, 8}, {1, 1, 0, 0},  {1, 1, 24, 0},   {1, 1, 31, 0}};
    Act(17, kTdc, 1, 0x4321);  // something a wrong decode would find
    for (const Case& c : cases) {
        int ext = 0;
        cdreg(&ext, c.b, c.c, c.n, c.a);
        unsigned short word = 0xBEEF;
        int q = 7;
        cssa(1, ext, &word, &q);
        EXPECT_EQ(word, 0) << "B" << c.b << " C" << c.c << " N" << c.n << " A" << c.a;
        EXPECT_EQ(q, 0) << "N" << c.n;
        EXPECT_EQ(qrespn(), 0) << "N" << c.n;
        EXPECT_EQ(xrespn(), 0) << "N" << c.n;
    }
    // A module that is there gives Q and X, and qrespn follows the last action.
    EXPECT_TRUE(Act(1, kTdc, 1).q);
    EXPECT_NE(qrespn(), 0);
    EXPECT_NE(xrespn(), 0);
    EXPECT_FALSE(Act(1, kTdc, 9).q);  // no such register: X but no Q
    EXPECT_EQ(qrespn(), 0);
    EXPECT_NE(xrespn(), 0);
}

TEST_F(SimPlumbing, BlockReadRepeatsWhileQAndKeepsTheWordsItDidNotTransfer) {
    ASSERT_TRUE(pelorin_sim_configure("events=0C64,0CC8,1432/0C10"));
    StartTdc(2);
    Fire();
    Fire();
    struct Case {
        int requested;
        int tally;
        std::vector<uint16_t> words;  // the first tally words of the buffer afterwards
        bool qAfter;
    } cases[] = {
        {2, 2, {0x8000, 0x0C64}, true},  // stops at the count, the rest stays queued
        {64, 4, {0x0CC8, 0x1432, 0x8000, 0x0C10}, false},  // stops when Q goes
        {64, 0, {}, false},                                // empty FIFO: nothing moves
        {0, 0, {}, true},                                  // nothing asked, nothing done
    };
    for (const Case& c : cases) {
        if (c.requested == 0) {
            Fire();  // a word is waiting, yet none is asked for
        }
        unsigned short buffer[64];
        for (unsigned short& w : buffer) {
            w = 0xAAAA;
        }
        int cb[4] = {c.requested, -1, 0, 0};
        csubc(0, Ext(kTdc, 0), buffer, cb);
        EXPECT_EQ(cb[1], c.tally) << "requested " << c.requested;
        for (int i = 0; i < 64; ++i) {
            const uint16_t want = i < c.tally ? c.words[i] : 0xAAAA;
            EXPECT_EQ(buffer[i], want) << "requested " << c.requested << " word " << i;
        }
        if (c.requested != 0) {
            EXPECT_EQ(qrespn() != 0, c.qAfter) << "requested " << c.requested;
        }
    }
    EXPECT_EQ(Act(0, kTdc, 0).data, 0x8000);  // the waiting header was left alone
}

TEST_F(SimPlumbing, BlockWriteSendsTheBufferAndCommandsKeepTheirData) {
    unsigned short buffer[3] = {7, 8, 9};
    int cb[4] = {3, 0, 0, 0};
    csubc(17, Ext(kTdc, 2), buffer, cb);
    EXPECT_EQ(cb[1], 3);
    EXPECT_EQ(Act(1, kTdc, 2).data, 9);  // the last word written stays
    // A command leaves the caller's data word alone; a read fills it.
    unsigned short word = 0x1234;
    int q = 0;
    cssa(9, Ext(kTdc, 0), &word, &q);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(q, 1);
}

TEST_F(SimPlumbing, RecordKeepsEveryCallWithItsArguments) {
    StartTdc(2);
    pelorin_sim_record(1);
    cdroute("unix", "pmw", 0, "node7", 0);
    EXPECT_EQ(cdchn(1, 1, 0) & 1, 1);
    ccctype(1, 0, 1);
    int ext = 0;
    cdreg(&ext, 1, 1, 1, 8);
    cccbyp(ext, 0);
    cccoff(ext, 0);
    ccci(ext, 0);
    cccc(ext);
    cccz(ext);
    unsigned short word = 0x0055;
    int q = 0;
    cssa(17, Ext(kTdc, 3), &word, &q);
    word = 0;
    cssa(1, Ext(kTdc, 3), &word, &q);
    unsigned short buffer[8] = {};
    int cb[4] = {8, 0, 0, 0};
    csubc(0, Ext(kTdc, 0), buffer, cb);
    qrespn();
    OpenDriver();
    WritePort(0x37A, 0x02);
    pelorin_sim_record(0);
    cssa(1, Ext(kTdc, 3), &word, &q);  // not recorded

    struct Want {
        int entry, f, b, c, n, a, data, arg, q, arg2;
        const char* text;
    } want[] = {
        {kSimCdroute, 0, 0, 0, 0, 0, 0, 0, 0, 0, "node7"},
        {kSimCdchn, 0, 1, 0, 0, 0, 1, 0, 0, 1, ""},
        {kSimCcctype, 0, 1, 0, 0, 0, 0, 0, 0, 1, ""},
        {kSimCdreg, 0, 1, 1, 1, 8, 0, 0, 0, 0, ""},
        {kSimCccbyp, 0, 1, 1, 1, 8, 0, 0, 0, 0, ""},
        {kSimCccoff, 0, 1, 1, 1, 8, 0, 0, 0, 0, ""},
        {kSimCcci, 0, 1, 1, 1, 8, 0, 0, 0, 0, ""},
        {kSimCccc, 0, 1, 1, 1, 8, 0, 0, 0, 0, ""},
        {kSimCccz, 0, 1, 1, 1, 8, 0, 0, 0, 0, ""},
        {kSimCdreg, 0, 1, 1, kTdc, 3, 0, 0, 0, 0, ""},
        {kSimCssa, 17, 1, 1, kTdc, 3, 0x55, 0, 1, 0, ""},
        {kSimCdreg, 0, 1, 1, kTdc, 3, 0, 0, 0, 0, ""},
        {kSimCssa, 1, 1, 1, kTdc, 3, 0x55, 0, 1, 0, ""},
        {kSimCdreg, 0, 1, 1, kTdc, 0, 0, 0, 0, 0, ""},
        {kSimCsubc, 0, 1, 1, kTdc, 0, 0, 8, 0, 0, ""},  // FIFO empty after Z: nothing moves
        {kSimQrespn, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
        {kSimOpenDriver, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
        {kSimWritePort, 0, 0, 0, 0, 0, 0x02, 0x37A, 0, 0, ""},
    };
    const int count = static_cast<int>(sizeof want / sizeof want[0]);
    ASSERT_EQ(pelorin_sim_record_size(), count);
    for (int i = 0; i < count; ++i) {
        SimCall call;
        ASSERT_EQ(pelorin_sim_record_entry(i, &call), 1);
        const Want& w = want[i];
        EXPECT_EQ(call.entry, w.entry) << "entry " << i;
        EXPECT_EQ(call.f, w.f) << "entry " << i;
        EXPECT_EQ(call.b, w.b) << "entry " << i;
        EXPECT_EQ(call.c, w.c) << "entry " << i;
        EXPECT_EQ(call.n, w.n) << "entry " << i;
        EXPECT_EQ(call.a, w.a) << "entry " << i;
        EXPECT_EQ(call.data, w.data) << "entry " << i;
        EXPECT_EQ(call.arg, w.arg) << "entry " << i;
        EXPECT_EQ(call.q, w.q) << "entry " << i;
        EXPECT_EQ(call.arg2, w.arg2) << "entry " << i;
        EXPECT_STREQ(call.text, w.text) << "entry " << i;
    }
    SimCall route;
    pelorin_sim_record_entry(0, &route);
    EXPECT_STREQ(route.system, "unix");
    EXPECT_STREQ(route.iface, "pmw");

    SimCall none;
    EXPECT_EQ(pelorin_sim_record_entry(count, &none), 0);
    EXPECT_EQ(pelorin_sim_record_entry(-1, &none), 0);
    pelorin_sim_record_clear();
    EXPECT_EQ(pelorin_sim_record_size(), 0);
}

TEST_F(SimPlumbing, PulseHookSeesEveryPulseInTurn) {
    std::vector<long> seen;
    auto hook = [](long pulses, void* context) {
        static_cast<std::vector<long>*>(context)->push_back(pulses);
    };
    pelorin_sim_set_pulse_hook(hook, &seen);
    Fire();
    Fire();
    Act(25, kTdc, 0);        // the TDC's own F25 is no generator pulse
    Act(16, kGenerator, 0);  // nor is a DAC write
    Fire();
    pelorin_sim_set_pulse_hook(nullptr, nullptr);
    Fire();
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(pelorin_sim_pulse_count(), 4);
}

}  // namespace
}  // namespace simtest
