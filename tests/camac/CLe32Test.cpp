// The generator/DAC module's writes, checked as actions (F, N, A, data) against the
// simulated stand's record.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "camac/CLe32.h"
#include "camac/SimRecord.h"

namespace {

using camac_test::Action;
using camac_test::Cssa;
using camac_test::ExpectActions;
using camac_test::RecordedOnly;
using le32_module::CLe32;

// One row of the table: an operation on a fresh module, the dataway actions it must cause, in
// order, and the field values it must leave behind.
struct Le32Case {
    const char* name;
    std::function<void(CLe32&)> operation;
    std::vector<Action> want;
    // The object's fields afterwards.
    short chip;
    short dac1[2];
    short dac2[2];
};

TEST(Le32, WritesTheRegistersOfItsStation) {
    // Chips 1 and 2 are subaddresses 0 and 1; F16 writes the first DAC, F17 the second, and F16 at
    // A4 the control word. Data is the low 16 bits of the argument, so -7 is expected as 0xFFF9
    // and 0x12345 as 0x2345. Setting both chips leaves Chip() at 2, and the calls aimed at another
    // station leave the object's fields at zero.
    const Le32Case cases[] = {
        {"first DAC of both chips",
         [](CLe32& m) { m.SetDac1Both(100); },
         {Cssa(16, 23, 0, 100), Cssa(16, 23, 1, 100)},
         2,
         {100, 100},
         {0, 0}},
        {"second DAC of chip 2",
         [](CLe32& m) { m.SetDac2(2, 40); },
         {Cssa(17, 23, 1, 40)},
         2,
         {0, 0},
         {0, 40}},
        {"second DAC of both chips",
         [](CLe32& m) { m.SetDac2Both(-7); },
         {Cssa(17, 23, 0, 0xFFF9), Cssa(17, 23, 1, 0xFFF9)},
         2,
         {0, 0},
         {-7, -7}},
        {"first DAC of chip 1, code -1",
         [](CLe32& m) { m.SetDac1(1, -1); },
         {Cssa(16, 23, 0, 0xFFFF)},
         1,
         {-1, 0},
         {0, 0}},
        {"chip 0 does nothing", [](CLe32& m) { m.SetDac1(0, 5); }, {}, 0, {0, 0}, {0, 0}},
        {"chip 3 does nothing", [](CLe32& m) { m.SetDac1(3, 5); }, {}, 0, {0, 0}, {0, 0}},
        {"second DAC of chip -1 does nothing",
         [](CLe32& m) { m.SetDac2(-1, 5); },
         {},
         0,
         {0, 0},
         {0, 0}},
        {"control word, low 16 bits",
         [](CLe32& m) { m.SetControl(0x12345); },
         {Cssa(16, 23, 4, 0x2345)},
         0,
         {0, 0},
         {0, 0}},
        {"second DAC on another station",
         [](CLe32&) { CLe32::SetDac2On(23, 7); },
         {Cssa(17, 7, 0, 23), Cssa(17, 7, 1, 23)},
         0,
         {0, 0},
         {0, 0}},
        {"first DAC on another station",
         [](CLe32&) { CLe32::SetDac1On(0, 7); },
         {Cssa(16, 7, 0, 0), Cssa(16, 7, 1, 0)},
         0,
         {0, 0},
         {0, 0}},
        {"control on another station",
         [](CLe32&) { CLe32::SetControlOn(0x10003, 7); },
         {Cssa(16, 7, 4, 3)},
         0,
         {0, 0},
         {0, 0}},
        {"a pulse sends no new data word",
         [](CLe32& m) {
             // Fire is expected to carry 3, the data word of the write before it, which shows that
             // it supplies none of its own.
             m.SetControl(3);
             m.Fire();
         },
         {Cssa(16, 23, 4, 3), Cssa(25, 23, 0, 3)},
         0,
         {0, 0},
         {0, 0}},
        {"a new station",
         [](CLe32& m) {
             // Both the DAC write and the pulse after it must go to station 5, not to the 23 given
             // to the constructor.
             m.SetStation(5);
             m.SetDac1(2, 9);
             m.Fire();
         },
         {Cssa(16, 5, 1, 9), Cssa(25, 5, 0, 9)},
         2,
         {0, 9},
         {0, 0}},
    };
    for (const Le32Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new stand and a new module, so no DAC code or data word carries over
        // from the case before.
        camac_test::FreshStand();
        CLe32 module(23);
        pelorin_sim_record_clear();
        c.operation(module);
        // The expected lists hold only Cssa entries, so a recorded kSimCsubc call would also make
        // the comparison fail.
        ExpectActions(RecordedOnly({kSimCssa, kSimCsubc}), c.want);
        // Checked for the refused chip numbers too, where the fields must still be zero.
        EXPECT_EQ(module.Chip(), c.chip);
        EXPECT_EQ(module.Dac1(0), c.dac1[0]);
        EXPECT_EQ(module.Dac1(1), c.dac1[1]);
        EXPECT_EQ(module.Dac2(0), c.dac2[0]);
        EXPECT_EQ(module.Dac2(1), c.dac2[1]);
    }
}

TEST(Le32, AGeneratorPulseIsOneFire) {
    camac_test::FreshStand();
    CLe32 generator(23);
    // Comparing with the count taken beforehand keeps the test independent of where the counter
    // starts.
    const long before = pelorin_sim_pulse_count();
    generator.Fire();
    generator.Fire();
    EXPECT_EQ(pelorin_sim_pulse_count(), before + 2);
}

}  // namespace
