// The simulator's settings: faults for tests, wiring, refusal of what is not understood,
// and the environment variable that configures a process started by a test.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimTestSupport.h"

namespace simtest {
namespace {

using SimSettings = SimTest;

int ModeBits() {
    return Act(1, kTdc, 0).data >> 14;
}

TEST_F(SimSettings, DefaultsNeedNoConfiguration) {
    EXPECT_EQ(cdchn(1, 1, 0) & 1, 1);
    EXPECT_EQ(ModeBits(), 1);
    for (int a = 1; a <= 4; ++a) {
        EXPECT_EQ(Act(1, kTdc, a).data, 0) << "register " << a;
    }
    EXPECT_EQ(Act(1, kTdc, 0).data, 0x4000);
    OpenDriver();
    EXPECT_NE(IsDriverOpened(), 0);
    EXPECT_NE(ActiveHW(), 0);
    CloseDriver();
    EXPECT_EQ(IsDriverOpened(), 0);
}

TEST_F(SimSettings, ChannelThatDoesNotOpen) {
    ASSERT_TRUE(pelorin_sim_configure("channel_fails=1"));
    EXPECT_EQ(cdchn(1, 1, 0) & 1, 0);
    ASSERT_TRUE(pelorin_sim_configure("channel_fails=0"));
    EXPECT_EQ(cdchn(1, 1, 0) & 1, 1);
}

TEST_F(SimSettings, EmptyStationsAnswerNothingOthersStay) {
    ASSERT_TRUE(pelorin_sim_configure("empty=21,7"));
    EXPECT_FALSE(Act(1, kTdc, 0).q);
    EXPECT_EQ(Act(1, kTdc, 0).data, 0);
    EXPECT_EQ(xrespn(), 0);
    EXPECT_FALSE(Act(26, kTdc, 1).q);
    EXPECT_TRUE(Act(16, kGenerator, 0, 5).q);
    // A later list replaces the earlier one.
    ASSERT_TRUE(pelorin_sim_configure("empty=23"));
    EXPECT_TRUE(Act(1, kTdc, 0).q);
    EXPECT_FALSE(Act(16, kGenerator, 0, 5).q);
    EXPECT_FALSE(Act(25, kGenerator, 0).q);
    EXPECT_EQ(pelorin_sim_pulse_count(), 0);  // an absent generator fires nothing
    ASSERT_TRUE(pelorin_sim_configure("empty="));
    EXPECT_TRUE(Act(16, kGenerator, 0, 5).q);
}

TEST_F(SimSettings, ModulesMoveToTheirConfiguredStations) {
    ASSERT_TRUE(pelorin_sim_configure("tdc=5;generator=9;threshold=11"));
    EXPECT_FALSE(Act(1, kTdc, 0).q);
    EXPECT_FALSE(Act(25, kGenerator, 0).q);
    EXPECT_TRUE(Act(1, 5, 0).q);
    EXPECT_TRUE(Act(17, 11, 0, 3).q);  // the threshold module is a module of its own
    EXPECT_TRUE(Act(25, 9, 0).q);
    EXPECT_EQ(pelorin_sim_pulse_count(), 1);
    Act(25, 11, 0);  // a pulse command at the threshold module fires no generator pulse
    EXPECT_EQ(pelorin_sim_pulse_count(), 1);
}

TEST_F(SimSettings, PowerUpModeAndModeLoadFaults) {
    struct Case {
        const char* settings;
        int powerUp;      // mode before the load
        int loadTo;       // mode loaded
        int testsUntilQ;  // F13 tests that give no Q first; -1: none ever gives Q
    } cases[] = {
        {"", 1, 0, 0},
        {"powerup_mode=0", 0, 1, 0},
        {"powerup_mode=3", 3, 2, 0},
        {"mode_load=never", 1, 3, -1},
        {"mode_load=3;powerup_mode=2", 2, 0, 2},
    };
    for (const Case& c : cases) {
        pelorin_sim_reset();
        ASSERT_TRUE(pelorin_sim_configure(c.settings)) << c.settings;
        EXPECT_EQ(ModeBits(), c.powerUp) << c.settings;
        Act(9, kTdc, 0);
        Act(30, kTdc, 0);
        Act(20 + c.loadTo, kTdc, 0);
        Act(25, kTdc, 0);
        int q = 0;
        int tests = 0;
        for (; tests < 10; ++tests) {
            if (Act(13, kTdc, 0).q) {
                q = 1;
                break;
            }
            EXPECT_EQ(ModeBits(), c.powerUp) << c.settings << ": mode changed before Q";
        }
        if (c.testsUntilQ < 0) {
            EXPECT_EQ(q, 0) << c.settings;
            EXPECT_EQ(ModeBits(), c.powerUp) << c.settings;
        } else {
            EXPECT_EQ(q, 1) << c.settings;
            EXPECT_EQ(tests, c.testsUntilQ) << c.settings;
            EXPECT_EQ(ModeBits(), c.loadTo) << c.settings;
        }
    }
}

TEST_F(SimSettings, PortOffMeansNoDriverAndNoHardware) {
    ASSERT_TRUE(pelorin_sim_configure("port=off"));
    OpenDriver();
    EXPECT_EQ(IsDriverOpened(), 0);
    EXPECT_EQ(ActiveHW(), 0);
    ASSERT_TRUE(pelorin_sim_configure("port=on"));
    EXPECT_NE(ActiveHW(), 0);
}

TEST_F(SimSettings, WhatIsNotUnderstoodChangesNothing) {
    const char* refused[] = {"empty=21;bogus=1",
                             "empty=0",
                             "empty=24",
                             "empty=21;tdc=x",
                             "mode_load=0",
                             "powerup_mode=4",
                             "seed=-1",
                             "port=maybe",
                             "events=0C64,10000",
                             "events=0C64,,0C65",
                             "tdc=23",
                             "threshold=21",
                             "channel_fails",
                             "noise_hits=1000001",
                             "pulse_rate=-1",
                             "dead=32",
                             "stuck=-1",
                             "hot=3,x"};
    for (const char* text : refused) {
        EXPECT_EQ(pelorin_sim_configure(text), 0) << text;
        EXPECT_TRUE(Act(1, kTdc, 0).q) << text << " changed the wiring";
        EXPECT_EQ(ModeBits(), 1) << text;
    }
    EXPECT_EQ(pelorin_sim_configure(nullptr), 0);
    EXPECT_EQ(pelorin_sim_configure(" ; empty = 7 ;; seed=0x10 ;"), 1);
    EXPECT_FALSE(Act(1, 7, 0).q);
}

// At a set pulse rate the pulses take their time however fast the machine is, and a rate of
// 0 lets them go as fast as it runs again.
TEST_F(SimSettings, PulseRateHoldsTheGeneratorToItsPace) {
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    ASSERT_TRUE(pelorin_sim_configure("pulse_rate=1000"));
    const steady_clock::time_point start = steady_clock::now();
    for (int pulse = 0; pulse < 51; ++pulse) {
        Fire();
    }
    EXPECT_GE(steady_clock::now() - start, milliseconds(50));
    EXPECT_EQ(pelorin_sim_pulse_count(), 51);

    ASSERT_TRUE(pelorin_sim_configure("pulse_rate=0"));
    const steady_clock::time_point unpaced = steady_clock::now();
    for (int pulse = 0; pulse < 1000; ++pulse) {
        Fire();
    }
    EXPECT_LT(steady_clock::now() - unpaced, milliseconds(500));
}

TEST_F(SimSettings, ResetRestoresPowerUp) {
    ASSERT_TRUE(pelorin_sim_configure("channel_fails=1;empty=21;powerup_mode=0;port=off"));
    pelorin_sim_record(1);
    Fire();
    pelorin_sim_reset();
    EXPECT_EQ(pelorin_sim_record_size(), 0);
    Fire();
    EXPECT_EQ(pelorin_sim_record_size(), 0);  // recording is off again
    EXPECT_EQ(pelorin_sim_pulse_count(), 1);
    EXPECT_EQ(cdchn(1, 1, 0) & 1, 1);
    EXPECT_TRUE(Act(1, kTdc, 0).q);
    EXPECT_EQ(ModeBits(), 1);
    EXPECT_NE(ActiveHW(), 0);
}

void SetEnvironment(const char* value) {
#if defined(_WIN32)
    _putenv_s("PELORIN_SIM", value);
#else
    setenv("PELORIN_SIM", value, 1);
#endif
}

// The variable is read at the first call into the library, so the check runs in a fresh
// process: the death test's child starts the test program anew with the variable set.
TEST(SimSettingsFromEnvironment, AppliedAtFirstUseOfAFreshProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetEnvironment("channel_fails=1;empty=7;powerup_mode=2");
    EXPECT_EXIT(
        {
            const int open = cdchn(1, 1, 0) & 1;
            const bool station7 = Act(1, 7, 0).q;
            const int mode = ModeBits();
            std::exit(open == 0 && !station7 && mode == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    SetEnvironment("seed=5;nonsense=1");
    EXPECT_EXIT(
        {
            const int open = cdchn(1, 1, 0) & 1;
            std::exit(open == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "PELORIN_SIM ignored");
    SetEnvironment("");
}

}  // namespace
}  // namespace simtest
