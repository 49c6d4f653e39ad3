// The delay controller's port writes, checked against the simulated stand's record.
#include <vector>

#include <gtest/gtest.h>

#include "camac/CCntlDel.h"
#include "camac/SimRecord.h"

namespace {

using camac_test::Action;
using camac_test::ActiveHw;
using camac_test::Entry;
using camac_test::ExpectActions;
using camac_test::RecordedOnly;
using camac_test::WritePortCall;

constexpr int kData = 0x378;
constexpr int kControl = 0x37A;

// Keeps the driver, access and port calls in one list, so the tests also check their order
// relative to each other.
std::vector<SimCall> PortCalls() {
    return RecordedOnly(
        {kSimOpenDriver, kSimCloseDriver, kSimIsDriverOpened, kSimActiveHw, kSimWritePort});
}

// The calls of one load with the hardware accessible: each write routine asks ActiveHW
// once; a bit is the data line with the clock low, high, low.
std::vector<Action> LoadCalls(const std::vector<int>& bits) {
    // The control and data writes before the bits come from two separate routines, so each has its
    // own ActiveHw question.
    std::vector<Action> calls = {ActiveHw(1), WritePortCall(kControl, 0x02), ActiveHw(1),
                                 WritePortCall(kData, 0x02)};
    for (const int bit : bits) {
        // The data line is bit 6 and the clock bit 0: a 1 is sent as 0x40, 0x41, 0x40 and a 0 as
        // 0x00, 0x01, 0x00. The data line holds its level while the clock rises and falls.
        const int line = bit != 0 ? 0x40 : 0x00;
        calls.push_back(ActiveHw(1));
        calls.push_back(WritePortCall(kData, line));
        calls.push_back(WritePortCall(kData, line | 0x01));
        calls.push_back(WritePortCall(kData, line));
    }
    calls.push_back(ActiveHw(1));
    calls.push_back(WritePortCall(kData, 0x02));
    return calls;
}

// Takes head by value so that it can be extended and returned; nested calls join the parts of a
// frame.
std::vector<int> Bits(std::vector<int> head, const std::vector<int>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The tap field when the tap lies outside 0 to 15: its 16 places are still sent, all zero.
const std::vector<int> kNoTap(16, 0);

struct LoadCase {
    const char* name;
    short code1, code2, tap;
    std::vector<int> bits;  // in the order the unit receives them
};

TEST(DelayController, OneLoadShiftsFortyBitsInOrder) {
    std::vector<int> tap3(16, 0);
    tap3[3] = 1;
    std::vector<int> tap15(16, 0);
    tap15[15] = 1;
    // Each frame is 4 + 16 + 4 + 16 = 40 bits, and both codes go out highest bit first. Code 10 is
    // 1, 0, 1, 0; code 20 is binary 10100, of which the low four bits 0, 1, 0, 0 remain.
    const LoadCase cases[] = {
        // channel 2's code from bit 3, tap bits 0..15, channel 1's code, tap again
        {"codes 5 and 10, tap 3", 5, 10, 3,
         Bits(Bits(Bits({1, 0, 1, 0}, tap3), {0, 1, 0, 1}), tap3)},
        {"a code above 15 sends its low bits", 20, 0, 15,
         Bits(Bits(Bits({0, 0, 0, 0}, tap15), {0, 1, 0, 0}), tap15)},
        {"tap 16 sends no tap bit", 15, 1, 16,
         Bits(Bits(Bits({0, 0, 0, 1}, kNoTap), {1, 1, 1, 1}), kNoTap)},
        {"tap -1 sends no tap bit", 0, 0, -1,
         Bits(Bits(Bits({0, 0, 0, 0}, kNoTap), {0, 0, 0, 0}), kNoTap)},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        camac_test::FreshStand();
        CCntlDel delay;
        delay.SetDelay(c.code1, 1);
        delay.SetDelay(c.code2, 2);
        delay.SetTap(c.tap);
        // Drops the calls made by the constructor and the setters, so that the record holds Load
        // alone.
        pelorin_sim_record_clear();
        delay.Load();
        ASSERT_EQ(c.bits.size(), 40U);
        const std::vector<Action> want = LoadCalls(c.bits);
        ExpectActions(PortCalls(), want);
        // Two writes before the bits, three for each of the 40 bits and one after them make 123.
        EXPECT_EQ(RecordedOnly({kSimWritePort}).size(), 123U);
    }
}

TEST(DelayController, IdleWritesTheControlRegisterOnce) {
    camac_test::FreshStand();
    CCntlDel delay;
    pelorin_sim_record_clear();
    delay.Idle();
    ExpectActions(PortCalls(), {ActiveHw(1), WritePortCall(kControl, 0x02)});
}

TEST(DelayController, WithoutHardwareAccessNothingIsWritten) {
    camac_test::FreshStand("port=off");
    CCntlDel delay;
    EXPECT_FALSE(CCntlDel::DriverOpen());
    delay.SetDelay(5, 1);
    delay.SetTap(3);
    pelorin_sim_record_clear();
    delay.Load();
    delay.Idle();
    EXPECT_TRUE(RecordedOnly({kSimWritePort}).empty());
    // The load asks twice before the bits, once for each of the 40 bits and once after them, which
    // makes 43. The questions are still asked when access is refused; only the writes are left
    // out.
    EXPECT_EQ(RecordedOnly({kSimActiveHw}).size(), 44U)
        << "one question per write routine: 43 in the load, 1 in Idle";
}

TEST(DelayController, SetDelayTakesChannelOneOrTwoOnly) {
    camac_test::FreshStand();
    CCntlDel delay;
    EXPECT_EQ(delay.Channel(), 1);
    delay.SetDelay(9, 2);
    EXPECT_EQ(delay.Channel(), 2);
    // Code counts from 0 while SetDelay counts channels from 1, so channel 2's code is at index 1.
    EXPECT_EQ(delay.Code(1), 9);
    // The values on either side of the valid range, and the largest unsigned short, which is what
    // -1 becomes. A refused call must leave both the selected channel and the stored codes as they
    // were.
    for (const unsigned short channel : {0, 3, 65535}) {
        delay.SetDelay(7, channel);
        EXPECT_EQ(delay.Channel(), 2);
        EXPECT_EQ(delay.Code(0), 0);
        EXPECT_EQ(delay.Code(1), 9);
    }
}

TEST(DelayController, TheDriverIsOpenedOnceAndClosedByAnyInstance) {
    camac_test::FreshStand();
    {
        CCntlDel first;
        ExpectActions(PortCalls(), {Entry(kSimOpenDriver), WritePortCall(kControl, 0x00),
                                    Entry(kSimIsDriverOpened)});
        EXPECT_TRUE(CCntlDel::DriverOpen());
        // Clears the first constructor's calls, so that anything recorded next comes from the
        // second object.
        pelorin_sim_record_clear();
        {
            CCntlDel second;
            EXPECT_TRUE(PortCalls().empty()) << "the open driver is not opened again";
        }
        // Destroying the second closed the driver for both.
        ExpectActions(PortCalls(), {WritePortCall(kControl, 0x00), Entry(kSimCloseDriver)});
        EXPECT_FALSE(CCntlDel::DriverOpen());
        // Must come before the first object goes out of scope, because the check after the block
        // looks at that destructor's calls alone.
        pelorin_sim_record_clear();
    }
    EXPECT_TRUE(PortCalls().empty()) << "a closed driver is not closed again";
}

}  // namespace
