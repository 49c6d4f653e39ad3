// The stand time a plan says for a step, held to what the measurement really puts on the
// dataway: each procedure runs on the simulated stand with its calls recorded, and the
// actions counted (a single action, each word of a block transfer and the action that ends
// it, each port write) are what the estimate takes them to be.
#include <gtest/gtest.h>

#include <string>

#include "crate/CCrate.h"
#include "crate/MeasurementTable.h"
#include "plan/StandTime.h"
#include "platform/Wait.h"
#include "sim/SimControl.h"

namespace {

using stand_crate::CCrate;
using stand_crate::MeasurementRow;

// The dataway actions and port writes the simulated stand received since its record was
// cleared.
int64_t RecordedActions() {
    int64_t actions = 0;
    const int size = pelorin_sim_record_size();
    for (int i = 0; i < size; ++i) {
        SimCall call{};
        pelorin_sim_record_entry(i, &call);
        if (call.entry == kSimCssa || call.entry == kSimWritePort) {
            ++actions;
        } else if (call.entry == kSimCsubc) {
            // The words moved, and the action without Q that ended the transfer early.
            actions += call.data + (call.data < call.arg ? 1 : 0);
        }
    }
    return actions;
}

class StandTime : public ::testing::Test {
  protected:
    void SetUp() override {
        previousWait = platform::SetWaitFunction([](int) {});
        CountStorage* counts[2] = {&count1, &count2};
        TimeStorage* means[2] = {&mean1, &mean2};
        TimeStorage* spreads[2] = {&rms1, &rms2};
        HistogramStorage* histograms[2] = {&histogram1, &histogram2};
        crate.SetCountStorages(counts);
        crate.SetTimeStorages(means);
        crate.SetRmsStorages(spreads);
        crate.SetHistogramStorages(histograms);
    }
    void TearDown() override {
        pelorin_sim_set_pulse_hook(nullptr, nullptr);
        pelorin_sim_reset();
        platform::SetWaitFunction(previousWait);
    }

    // Runs the measurement with these settings on the stand as configured; returns the
    // actions counted.
    int64_t Measure(const MeasurementRow& row, const RunParameters& p, const char* sim) {
        pelorin_sim_reset();
        EXPECT_EQ(pelorin_sim_configure(sim), 1) << sim;
        crate.SetParameters(p);
        crate.SetMeasurement(row.number);
        crate.SetStop(false);
        pelorin_sim_record(1);
        crate.measurements[row.number]();
        pelorin_sim_record(0);
        return RecordedActions();
    }

    using CountStorage = stand_crate::CountStorage;
    using TimeStorage = stand_crate::TimeStorage;
    using HistogramStorage = stand_crate::HistogramStorage;
    CCrate crate;
    CountStorage count1, count2;
    TimeStorage mean1, mean2, rms1, rms2;
    HistogramStorage histogram1, histogram2;
    platform::WaitFunction previousWait = nullptr;
};

// Settings of a scan of the given points (codes, delay codes or thresholds, as the
// measurement steps) and pulses, at a generator code where every channel fires.
RunParameters Scan(const MeasurementRow& row, int points, int pulses) {
    RunParameters p;
    const bool delay = std::string(row.name) == "TimeVsDelay";
    p.codeMin = delay ? 0 : 20;
    p.codeMax = p.codeMin + points - 1;
    p.codeStep = 1;
    // Thresholds well below the amplitude of code 20 and far above the noise.
    p.thresholdMin = 30;
    p.thresholdMax = 30 + points - 1;
    p.thresholdStep = 1;
    p.pulses = pulses;
    return p;
}

// The action sequences before the first point, at each point and at each pulse, counted on
// pulses that bring no hit (the TDC's events scripted empty): exactly the figures.
TEST_F(StandTime, EachMeasurementsActionsPerRunPointAndPulseAreTheRecordedOnes) {
    for (const MeasurementRow& row : stand_crate::kMeasurements) {
        if (std::string(row.name) == "PulseBurst") {
            continue;  // a million pulses: the next test
        }
        SCOPED_TRACE(row.name);
        const plan::ActionFigures figures = plan::ActionsOf(row);
        for (const auto& [points, pulses] : {std::pair{1, 1}, {1, 5}, {3, 5}}) {
            const RunParameters p = Scan(row, points, pulses);
            const plan::StandTime estimate = plan::EstimateStandTime(row, p);
            const int64_t expected =
                figures.perRun + estimate.points * (figures.perPoint + pulses * figures.perPulse);
            EXPECT_EQ(Measure(row, p, "events="), expected) << points << " x " << pulses;
        }
    }
}

// On the plateau every channel answers every pulse: the estimate is the stand's time there,
// within the odd noise hit or after-pulse.
TEST_F(StandTime, TheEstimateIsTheSimulatedStandsTimeOfAScanOnItsPlateau) {
    for (const MeasurementRow& row : stand_crate::kMeasurements) {
        if (std::string(row.name) == "PulseBurst") {
            continue;
        }
        SCOPED_TRACE(row.name);
        const RunParameters p = Scan(row, 4, 50);
        const plan::StandTime estimate = plan::EstimateStandTime(row, p);
        const double measured =
            static_cast<double>(Measure(row, p, "seed=7")) * plan::kActionSeconds;
        EXPECT_NEAR(measured, estimate.Seconds(), 0.03 * estimate.Seconds());
    }
}

// Over the S-curves, channels below their threshold do not answer: the estimate is what
// the scan takes at most.
TEST_F(StandTime, AScanOverTheSCurvesTakesLessThanItsEstimate) {
    const MeasurementRow& row = *stand_crate::FindMeasurement("CountVsDac");
    RunParameters p;
    p.codeMin = 0;
    p.codeMax = 15;
    p.pulses = 50;
    const double estimate = plan::EstimateStandTime(row, p).Seconds();
    const double measured = static_cast<double>(Measure(row, p, "seed=7")) * plan::kActionSeconds;
    EXPECT_LT(measured, estimate);
    EXPECT_GT(measured, 0.4 * estimate);
}

void StopAfter(long pulses, void* crate) {
    if (pulses >= 2000) {
        static_cast<CCrate*>(crate)->SetStop(true);
    }
}

// The burst fires its million pulses whatever -pulses says, each one action.
TEST_F(StandTime, APulseBurstIsAMillionPulsesOfOneActionEach) {
    const MeasurementRow& row = *stand_crate::FindMeasurement("PulseBurst");
    RunParameters p;
    p.pulses = 7;
    const plan::StandTime estimate = plan::EstimateStandTime(row, p);
    EXPECT_EQ(estimate.pulsesPerPoint, 1000000);
    EXPECT_EQ(estimate.actions, plan::ActionsOf(row).perRun + 1000000);
    // Stopped after 2000 pulses (the record would hold a million calls otherwise).
    pelorin_sim_reset();
    crate.SetParameters(p);
    crate.SetMeasurement(row.number);
    crate.SetStop(false);
    pelorin_sim_set_pulse_hook(StopAfter, &crate);
    pelorin_sim_record(1);
    crate.measurements[row.number]();
    pelorin_sim_record(0);
    EXPECT_EQ(RecordedActions(), plan::ActionsOf(row).perRun + 2000);
}

TEST(StandTimeClock, TimesAreSaidInWholeSecondsRoundedUp) {
    EXPECT_EQ(plan::Clock(0), "0:00:00");
    EXPECT_EQ(plan::Clock(0.2), "0:00:01");
    EXPECT_EQ(plan::Clock(61), "0:01:01");
    EXPECT_EQ(plan::Clock(3723.5), "1:02:04");
}

}  // namespace
