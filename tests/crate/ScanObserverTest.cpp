// What every procedure of the measurement table tells its observer: what it steps, the scan's size
// before the first pulse, each point once its rows are stored, and the pulses of long points.
#include <vector>

#include "CrateFixture.h"
#include "crate/MeasurementTable.h"

namespace crate_test {
namespace {

using stand_crate::MeasurementRow;
using stand_crate::Results;
using stand_crate::Stepped;

// The codes a row's procedure visits with codes 2 to 4 and thresholds 0 to 40 by 20.
std::vector<int32_t> CodesOf(const MeasurementRow& row) {
    if (row.stepped == Stepped::kCode) {
        return {2, 3, 4};
    }
    if (row.stepped == Stepped::kThreshold) {
        return row.measurement == stand_crate::Measurement::kOutOfWindowVsThresholdDown
                   ? std::vector<int32_t>{40, 20, 0}
                   : std::vector<int32_t>{0, 20, 40};
    }
    return {2};  // one point, at the first code
}

// What a measurement tells its observer it steps: nothing for one setting.
std::vector<stand_crate::ScanQuantity> StepsOf(const MeasurementRow& row) {
    using stand_crate::ScanQuantity;
    switch (row.stepped) {
        case Stepped::kThreshold:
            return {ScanQuantity::kThreshold};
        case Stepped::kCode:
            return {row.measurement == stand_crate::Measurement::kTimeVsDelay
                        ? ScanQuantity::kDelayCode
                        : ScanQuantity::kDacCode};
        case Stepped::kNothing:
            break;
    }
    return {};
}

TEST_F(CrateTest, EveryMeasurementTellsItsObserverOfItsPointsAndPulses) {
    for (const MeasurementRow& row : stand_crate::kMeasurements) {
        SCOPED_TRACE(row.name);
        RunParameters p;
        p.codeMin = 2;
        p.codeMax = 4;
        p.pulses = 300;
        p.thresholdMin = 0;
        p.thresholdMax = 40;
        p.thresholdStep = 20;
        p.thresholdCode = 0;  // noise on every channel: out-of-window hits at every point
        p.timeMin = 0;
        p.timeMax = 250;
        Configure(p);
        for (int slot = 0; slot < 2; ++slot) {
            count[slot].Clear();
            time[slot].Clear();
            rms[slot].Clear();
            histogram[slot].Clear();
        }
        FillMarkers();
        RecordingObserver observer;
        crate->SetObserver(&observer);
        crate->measurements[row.number]();
        crate->SetObserver(nullptr);

        const std::vector<int32_t> codes = CodesOf(row);
        const bool burst = row.slotFiles == Results::kNone;
        EXPECT_EQ(observer.starts, 1);
        EXPECT_TRUE(observer.startedBeforeFirstPulse);
        EXPECT_EQ(observer.steps, StepsOf(row));
        if (!observer.steps.empty()) {
            EXPECT_TRUE(observer.stepsToldBeforeStart);
        }
        EXPECT_EQ(observer.announcedPoints, static_cast<int32_t>(codes.size()));
        EXPECT_EQ(observer.announcedPulses, burst ? 1000000 : 300);
        EXPECT_EQ(observer.codes, codes);
        EXPECT_TRUE(observer.pulses.empty()) << "pulses told after the last point";
        ASSERT_EQ(observer.pulsesAtPoint.size(), codes.size());
        for (const std::vector<int32_t>& told : observer.pulsesAtPoint) {
            if (burst) {
                // Every 256 pulses of the million.
                ASSERT_EQ(told.size(), 1000000U / 256U);
                EXPECT_EQ(told.front(), 256);
                EXPECT_EQ(told.back(), 1000000 / 256 * 256);
            } else {
                EXPECT_EQ(told, std::vector<int32_t>{256});
            }
        }

        // The number runs the procedure that fills the containers the row writes.
        const std::vector<int> keys(codes.begin(), codes.end());
        switch (row.slotFiles) {
            case Results::kCounts:
                EXPECT_EQ(Keys(count[0]), keys);
                EXPECT_EQ(Keys(count[1]), keys);
                break;
            case Results::kMeans:
                EXPECT_EQ(Keys(time[0]), keys);
                EXPECT_EQ(Keys(rms[1]), keys);
                break;
            case Results::kHistograms:
                EXPECT_GT(histogram[0].rows.size(), 3U);
                EXPECT_GT(histogram[1].rows.size(), 3U);
                break;
            default:
                EXPECT_EQ(Keys(count[0]), std::vector<int>{-99}) << "nothing stored";
                EXPECT_EQ(Keys(histogram[1]), std::vector<float>{-99.0f});
                break;
        }
    }
}

// A stop ends the scan without telling the unfinished point; the points told are those
// whose rows are in the containers.
TEST_F(CrateTest, AStoppedScanTellsOnlyTheStoredPoints) {
    for (const char* name : {"CountVsDac", "TimeVsDac"}) {
        SCOPED_TRACE(name);
        RunParameters p;
        p.codeMin = 0;
        p.codeMax = 15;
        p.pulses = 10;
        Configure(p);
        pulsesFired = 0;
        stopAfterPulse = 25;  // inside the third point (11 pulses per point)
        RecordingObserver observer;
        crate->SetObserver(&observer);
        RunProcedure(name);
        crate->SetObserver(nullptr);
        EXPECT_EQ(observer.announcedPoints, 16);
        EXPECT_EQ(observer.codes, (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(
            Row(name).slotFiles == Results::kCounts ? count[0].rows.size() : time[0].rows.size(),
            2U);
    }
}

// A module that does not answer, or a TDC whose set-up does not verify, is told to the
// observer once, as soon as it is found; the scan goes on and stores its points.
TEST_F(CrateTest, AModuleThatDoesNotAnswerIsToldOnceAndTheScanGoesOn) {
    CCntlDel delay;
    crate->delay = &delay;
    const struct {
        const char* what;
        const char* sim;
        int tdc, generator, threshold;  // stations given to the crate
        const char* name;               // the measurement
        std::vector<std::string> told;
    } cases[] = {
        {"all present", "", 21, 23, 23, "CountVsDac", {}},
        {"empty TDC station", "", 5, 23, 23, "CountVsDac", {"TDC 5: no Q to its set-up"}},
        {"empty TDC station, FIFO scan",
         "",
         5,
         23,
         23,
         "OutOfWindowVsThresholdUp",
         {"TDC 5: no Q to its set-up"}},
        {"empty generator station",
         "empty=9",
         21,
         9,
         23,
         "TimeVsDac",
         {"generator 9: no Q to its DAC setting"}},
        {"empty threshold station",
         "empty=9",
         21,
         23,
         9,
         "CountVsDac",
         {"threshold module 9: no Q to its control register write"}},
        {"mode that never loads",
         "powerup_mode=0;mode_load=never",
         21,
         23,
         23,
         "TimeVsDelay",
         {"TDC 21: its set-up did not verify: a setting read back differs from the one "
          "written (mode 1, 0.5 ns, 2 hits per channel, no edges)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pelorin_sim_reset();
        if (c.sim[0] != '\0') {
            ASSERT_EQ(pelorin_sim_configure(c.sim), 1);
        }
        RunParameters p;
        p.codeMin = 0;
        p.codeMax = 3;
        p.pulses = 2;
        p.tdcStation = c.tdc;
        p.generatorStation = c.generator;
        p.thresholdStation = c.threshold;
        p.thresholdMin = 0;
        p.thresholdMax = 60;
        Configure(p);
        RecordingObserver observer;
        crate->SetObserver(&observer);
        RunProcedure(c.name);
        crate->SetObserver(nullptr);
        EXPECT_EQ(observer.silent, c.told);
        EXPECT_EQ(observer.codes.size(), static_cast<std::size_t>(observer.announcedPoints));
        EXPECT_EQ(observer.codes.size(), 4U);
    }
}

}  // namespace
}  // namespace crate_test
