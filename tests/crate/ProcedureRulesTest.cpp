// Rules that hold across the table of procedures: which ones clamp the time window, which
// flags each one sets or leaves alone, and the rows each stores without pulses.
#include <string>
#include <vector>

#include "CrateFixture.h"
#include "camac/SimRecord.h"
#include "crate/MeasurementTable.h"

namespace crate_test {
namespace {

// One point of every procedure: codes 5 to 5, thresholds 3 to 3.
RunParameters OnePoint(int pulses) {
    RunParameters p;
    p.codeMin = 5;
    p.codeMax = 5;
    p.pulses = pulses;
    return p;
}

class ProcedureRules : public CrateTest {
  protected:
    // Takes the settings, then narrows the threshold scans to thresholds from..to.
    void ConfigureRange(const RunParameters& p, int from, int to) {
        Configure(p);
        crate->thresholdMin = static_cast<int16_t>(from);
        crate->thresholdMax = static_cast<int16_t>(to);
        crate->thresholdStep = 1;
    }
};

// The time scans clamp the window to the histogram's 0 to 1023 counts and leave it clamped;
// every other procedure uses it as given, in counts. Window 1100 to 1200 counts with a hit
// at 1023 on channel 3 in every pulse: clamped, the hit lies in the window (1023 to 1023);
// as given, it lies below it.
TEST_F(ProcedureRules, OnlyTheTimeScansClampTheWindow) {
    struct Case {
        const char* name;
        int16_t low, high;  // window after the procedure
        float channel3;     // slot-1 value of channel 3 at the point: a count or a mean
    };
    const Case cases[] = {
        {"CountVsDac", 1100, 1200, 0.0f},                  // inside the window only: none
        {"OutOfWindowVsDac", 1100, 1200, 1.0f},            // outside the window: the hit
        {"TimeVsDac", 1023, 1023, 511.5f},                 // clamped: the hit's time is the mean
        {"CountVsTime", 1100, 1200, 0.0f},                 // the histogram takes no window
        {"TimeVsDelay", 1023, 1023, 511.5f},               //
        {"OutOfWindowVsThresholdUp", 1100, 1200, 1.0f},    //
        {"OutOfWindowVsThresholdDown", 1100, 1200, 1.0f},  //
        {"PulseBurst", 1100, 1200, 0.0f},                  // no readout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunParameters p = OnePoint(1);
        p.timeMin = 550;
        p.timeMax = 600;
        ConfigureRange(p, 3, 3);
        ASSERT_EQ(crate->windowLow, 1100);
        ASSERT_EQ(crate->windowHigh, 1200);
        // The DAC scans fire one pulse more per point; it takes the first event.
        Script({{Word(3, 1023)}, {Word(3, 1023)}});
        RunProcedure(c.name);
        EXPECT_EQ(crate->windowLow, c.low);
        EXPECT_EQ(crate->windowHigh, c.high);
        switch (Row(c.name).slotFiles) {
            case stand_crate::Results::kCounts:
                ASSERT_EQ(count[0].rows.size(), 1u);
                EXPECT_EQ(count[0].rows[0].values[3], static_cast<int>(c.channel3));
                break;
            case stand_crate::Results::kMeans:
                ASSERT_EQ(time[0].rows.size(), 1u);
                EXPECT_FLOAT_EQ(time[0].rows[0].values[3], c.channel3);
                break;
            default:
                break;
        }
    }

    // A window below 0 becomes 0 in the time scans and stays -6 counts in the others.
    for (const stand_crate::MeasurementRow& row : stand_crate::kMeasurements) {
        SCOPED_TRACE(testing::Message() << row.name << ", window -6 to 1000");
        RunParameters p = OnePoint(1);
        p.timeMin = -3;
        ConfigureRange(p, 3, 3);
        crate->measurements[row.number]();
        const bool timeScan = row.slotFiles == stand_crate::Results::kMeans;
        EXPECT_EQ(crate->windowLow, timeScan ? 0 : -6);
        EXPECT_EQ(crate->windowHigh, 1000);
    }
}

// dataReady is set by the two DAC scans that store every point, done by the count scan and
// the histogram; every other procedure leaves the flags as it found them, whichever way
// they stood.
TEST_F(ProcedureRules, EachProcedureSetsOnlyItsOwnFlags) {
    struct Case {
        const char* name;
        bool setsDataReady;
        bool setsDone;
    };
    const Case cases[] = {
        {"CountVsDac", true, true},
        {"OutOfWindowVsDac", false, false},
        {"TimeVsDac", true, false},
        {"CountVsTime", false, true},
        {"TimeVsDelay", false, false},
        {"OutOfWindowVsThresholdUp", false, false},
        {"OutOfWindowVsThresholdDown", false, false},
        {"PulseBurst", false, false},
    };
    for (const Case& c : cases) {
        for (const bool before : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << ", flags " << before);
            ConfigureRange(OnePoint(1), 3, 3);
            crate->dataReady = before;
            crate->done = before;
            RunProcedure(c.name);
            EXPECT_EQ(crate->dataReady, c.setsDataReady ? true : before);
            EXPECT_EQ(crate->done, c.setsDone ? true : before);
        }
    }
}

// Without pulses no hit is read, and the procedures that store every point still store
// both slots' rows at each of their points, all zeros. Every scripted event carries hits
// on both slots, so a pulse read by mistake would show.
TEST_F(ProcedureRules, NoPulsesGiveRowsOfZerosAtEveryPoint) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        long pulses;  // fired per point: the DAC scans' first pulse, never read
    };
    const Case cases[] = {
        {"CountVsDac", {5, 6}, 1},
        {"TimeVsDac", {5, 6}, 1},
        {"TimeVsDelay", {5, 6}, 0},
        {"OutOfWindowVsThresholdUp", {3, 4}, 0},
        {"OutOfWindowVsThresholdDown", {4, 3}, 0},
    };
    const std::vector<unsigned> hits = {Word(3, 100), Word(20, 100)};
    for (const Case& c : cases) {
        for (const int pulses : {0, -3}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << pulses << " pulses");
            RunParameters p = OnePoint(pulses);
            p.codeMax = 6;
            ConfigureRange(p, 3, 4);
            FillMarkers();
            Script({hits, hits, hits, hits, hits, hits});
            pulsesFired = 0;
            RunProcedure(c.name);
            EXPECT_EQ(pulsesFired, c.pulses * 2);
            for (int slot = 0; slot < 2; ++slot) {
                SCOPED_TRACE(testing::Message() << "slot " << slot + 1);
                if (Row(c.name).slotFiles == stand_crate::Results::kMeans) {
                    ASSERT_EQ(Keys(time[slot]), c.keys);
                    ASSERT_EQ(Keys(rms[slot]), c.keys);
                    for (size_t i = 0; i < c.keys.size(); ++i) {
                        for (int k = 0; k < 16; ++k) {
                            EXPECT_EQ(time[slot].rows[i].values[k], 0.0f) << "channel " << k;
                            EXPECT_EQ(rms[slot].rows[i].values[k], 0.0f) << "channel " << k;
                        }
                    }
                } else {
                    ASSERT_EQ(Keys(count[slot]), c.keys);
                    for (const auto& row : count[slot].rows) {
                        for (int k = 0; k < 16; ++k) {
                            EXPECT_EQ(row.values[k], 0) << "channel " << k;
                        }
                    }
                }
            }
        }
    }
}

// Started with the stop flag set, every procedure still prepares: the TDC set-up, its
// containers cleared, the threshold and the generator's DACs programmed; then it ends at
// its first check, before any pulse; the pulse burst too, whose check comes before each of
// its pulses. One row per entry of the measurement table.
TEST_F(ProcedureRules, AProcedureStartedWhileStoppedStillPrepares) {
    using camac_test::Cssa;
    using camac_test::kAny;
    struct Case {
        const char* name;
        std::vector<camac_test::Action> afterSetUp;  // every action after the set-up's enable
        bool clearsDone;
        long pulses;
    };
    // Threshold 40 on the threshold module at N7 or on the generator's own second DAC at
    // N23; the first code 5.
    const std::vector<camac_test::Action> thresholdModule = {
        Cssa(17, 7, 0, 40), Cssa(17, 7, 1, 40), Cssa(16, 7, 0, 0), Cssa(16, 7, 1, 0),
        Cssa(16, 7, 4, 0),  Cssa(16, 23, 0, 5), Cssa(16, 23, 1, 5)};
    const std::vector<camac_test::Action> ownThreshold = {Cssa(17, 23, 0, 40), Cssa(17, 23, 1, 40)};
    const auto then = [](std::vector<camac_test::Action> first,
                         const std::vector<camac_test::Action>& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    const Case cases[] = {
        {"CountVsDac", thresholdModule, true, 0},
        {"OutOfWindowVsDac", ownThreshold, false, 0},
        {"TimeVsDac", thresholdModule, false, 0},
        {"CountVsTime", then(ownThreshold, {Cssa(16, 23, 0, 5), Cssa(16, 23, 1, 5)}), true, 0},
        {"TimeVsDelay",
         then(ownThreshold,
              {Cssa(16, 23, 0, 0), Cssa(16, 23, 1, 0), camac_test::WritePortCall(0x37A, 0x02)}),
         false, 0},
        {"OutOfWindowVsThresholdUp", {}, false, 0},
        {"OutOfWindowVsThresholdDown", {}, false, 0},
        {"PulseBurst", then(ownThreshold, {Cssa(16, 23, 0, 5), Cssa(16, 23, 1, 5)}), false, 0},
    };
    for (const stand_crate::MeasurementRow& row : stand_crate::kMeasurements) {
        SCOPED_TRACE(row.name);
        const Case* found = nullptr;
        for (const Case& c : cases) {
            if (std::string(c.name) == row.name) {
                found = &c;
            }
        }
        ASSERT_NE(found, nullptr) << "no case for this entry of the table";
        const Case& c = *found;
        RunParameters p = OnePoint(3);
        p.thresholdCode = 40;
        p.thresholdStation = 7;
        crate->SetParameters(p);
        crate->SetStop(true);
        crate->done = true;
        FillMarkers();
        pulsesFired = 0;
        // The stand records a pulse after telling the hook about it.
        onPulse = [](long pulse) {
            if (pulse == 2) {
                pelorin_sim_record(0);
            }
        };
        pelorin_sim_record_clear();
        pelorin_sim_record(1);
        crate->measurements[row.number]();
        pelorin_sim_record(0);

        std::vector<SimCall> calls =
            camac_test::RecordedOnly({kSimCccz, kSimCssa, kSimCsubc, kSimWritePort});
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().entry, kSimCccz) << "the set-up begins with a dataway initialise";
        const int start = AfterSetup(calls);
        ASSERT_GE(start, 0) << "the TDC set-up did not end with its enable";
        calls.erase(calls.begin(), calls.begin() + start);
        camac_test::ExpectActions(calls, c.afterSetUp);
        EXPECT_EQ(pulsesFired, c.pulses);
        EXPECT_EQ(crate->done, !c.clearsDone);

        // The containers whose files the measurement writes are cleared; no other.
        const auto clears = [&row](stand_crate::Results kind) {
            return row.slotFiles == kind || row.additionalFiles == kind;
        };
        for (int slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(count[slot].rows.empty(), clears(stand_crate::Results::kCounts));
            EXPECT_EQ(time[slot].rows.empty(), clears(stand_crate::Results::kMeans));
            EXPECT_EQ(rms[slot].rows.empty(), clears(stand_crate::Results::kSpreads));
            EXPECT_EQ(histogram[slot].rows.empty(), clears(stand_crate::Results::kHistograms));
        }
        for (int slot = 0; slot < 2; ++slot) {
            count[slot].Clear();
            time[slot].Clear();
            rms[slot].Clear();
            histogram[slot].Clear();
        }
    }
}

}  // namespace
}  // namespace crate_test
