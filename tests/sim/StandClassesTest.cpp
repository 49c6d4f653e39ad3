// The program's own module classes driving the simulated stand as a measurement does:
// a count scan over the generator codes and a delay scan through the port.
#include <vector>

#include "SimTestSupport.h"
#include "camac/CCntlDel.h"
#include "camac/CLe32.h"
#include "camac/CamTdc.h"
#include "camac/Camac_73a.h"
#include "camac/PortLibrary.h"

namespace simtest {
namespace {

using camac_controller::CamacInitialize;
using camac_controller::CamacSetBranch;
using camac_controller::CamacSetLibraryName;

class SimStandClasses : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        CamacSetLibraryName(PELORIN_SIM_FILE);
        port_library::UsePortLibrary(PELORIN_SIM_FILE);
        tdc3377_module::CamTdc::ResetHitFilter();
    }
    void TearDown() override {
        CamacSetLibraryName("");
        port_library::UsePortLibrary(nullptr);
        SimTest::TearDown();
    }
};

// Hits of one pulse as the count and time scans take them: clear, fire, one event read,
// then the double-hit filter.
template <typename Use>
void ReadPulse(tdc3377_module::CamTdc& tdc, le32_module::CLe32& generator, Use use) {
    tdc.Clear();
    generator.Fire();
    tdc.ReadEvent();
    for (int i = 0; i < 64 && tdc.NextHit(i); ++i) {
        use(tdc.HitChannel(), tdc.HitTime());
    }
}

TEST_F(SimStandClasses, CountScanOverTheRealClassesShowsSCurves) {
    le32_module::CLe32 generator(23);
    tdc3377_module::CamTdc tdc(21);
    pelorin_sim_record(1);
    CamacInitialize();
    CamacSetBranch(1);
    ASSERT_TRUE(tdc.Setup(1, 0, 2, 0, 550, 511));
    // The module powered up in mode 1: the set-up wrote its registers, with no mode load.
    int writes = 0;
    for (int i = 0; i < pelorin_sim_record_size(); ++i) {
        SimCall call;
        pelorin_sim_record_entry(i, &call);
        EXPECT_FALSE(call.entry == kSimCssa && call.f == 30) << "mode load at entry " << i;
        writes += call.entry == kSimCssa && call.f == 17 && call.n == 21 ? 1 : 0;
    }
    EXPECT_EQ(writes, 5);
    pelorin_sim_record(0);
    le32_module::CLe32::SetDac2On(23, 23);
    le32_module::CLe32::SetDac1On(0, 23);
    le32_module::CLe32::SetControlOn(0, 23);

    const int pulses = 100;
    std::vector<std::vector<int>> counts(32, std::vector<int>(16, 0));
    for (int code = 0; code < 16; ++code) {
        generator.SetDac1Both(static_cast<short>(code));
        generator.SetControl(3);
        generator.Fire();
        tdc.Clear();
        tdc.Enable();
        for (int pulse = 0; pulse < pulses; ++pulse) {
            ReadPulse(tdc, generator, [&](int channel, int time) {
                if (time >= 0 && time <= 1000) {
                    ++counts[channel][code];
                }
            });
        }
    }
    double lowest = 16;
    double highest = -1;
    for (int ch = 0; ch < 32; ++ch) {
        const std::vector<int>& c = counts[ch];
        EXPECT_LE(c[0], 3) << "channel " << ch;
        EXPECT_GE(c[15], 95) << "channel " << ch;
        EXPECT_LE(c[15], 110) << "channel " << ch;  // a few after-pulses, no more
        int code = 0;
        while (code < 16 && c[code] < pulses / 2) {
            ++code;
        }
        ASSERT_GT(code, 0) << "channel " << ch;
        ASSERT_LT(code, 16) << "channel " << ch;
        const double mid =
            code - 1 + (pulses / 2.0 - c[code - 1]) / static_cast<double>(c[code] - c[code - 1]);
        lowest = mid < lowest ? mid : lowest;
        highest = mid > highest ? mid : highest;
    }
    EXPECT_GT(highest - lowest, 1.0);  // the channels differ
}

TEST_F(SimStandClasses, DelayScanThroughTheControllerShiftsTheTimes) {
    // Without noise hits, whose neighbours the double-hit filter may drop: every channel
    // shows the unit's pulse at every pulse.
    ASSERT_TRUE(pelorin_sim_configure("noise_hits=0"));
    le32_module::CLe32 generator(23);
    tdc3377_module::CamTdc tdc(21);
    CCntlDel delay;
    CamacInitialize();
    CamacSetBranch(1);
    ASSERT_TRUE(tdc.Setup(1, 0, 2, 0, 550, 511));
    generator.SetDac2Both(23);
    generator.SetDac1Both(0);
    delay.Idle();
    double previous[2] = {0, 0};
    for (int d = 0; d < 16; ++d) {
        delay.SetDelay(static_cast<short>(d), 1);
        delay.SetDelay(static_cast<short>(d), 2);
        delay.SetTap(static_cast<short>(d));
        delay.Load();
        double sum[2] = {0, 0};
        int n[2] = {0, 0};
        for (int pulse = 0; pulse < 50; ++pulse) {
            ReadPulse(tdc, generator, [&](int channel, int time) {
                if (time >= 0 && time <= 1000) {
                    sum[channel / 16] += time;
                    ++n[channel / 16];
                }
            });
        }
        for (int chip = 0; chip < 2; ++chip) {
            ASSERT_GE(n[chip], 16 * 50) << "code " << d << " chip " << chip;
            const double mean = sum[chip] / n[chip];
            EXPECT_GT(mean, previous[chip]) << "code " << d << " chip " << chip;
            previous[chip] = mean;
        }
    }
}

}  // namespace
}  // namespace simtest
