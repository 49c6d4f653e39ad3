// The run's part of the run record: its settings taken from the run's parameters, and the
// messages kept from the error stream.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crate/CCrate.h"
#include "crate/MeasurementTable.h"
#include "run_control/MessageKeeper.h"
#include "run_control/RunRecord.h"

namespace {

// The settings come from the run's parameters before the scan, the window as the crate
// applies it: the mean-time measurements hold it to the TDC's histogram (0 to 511.5 ns), and
// the window asked for is kept beside it.
TEST(RunRecord, TheSettingsAreTheRunsParametersWithTheWindowAsTheCrateAppliesIt) {
    RunOptions options;
    options.commandLine = {"pelorin", "-codes", "100", "900", "50"};
    options.iniFileName = "stand/Condition.ini";
    RunParameters& p = options.parameters;
    p.codeMin = 100;
    p.codeMax = 900;
    p.codeStep = 50;
    p.pulses = 100000;
    p.tdcStation = 5;
    p.generatorStation = 7;
    p.thresholdCode = 40;
    p.thresholdStation = 9;
    p.thresholdMin = 3;
    p.thresholdMax = 200;
    p.thresholdStep = 7;
    Bookkeeping numbers;
    numbers.conditionNumber = 7;
    numbers.runNumber = 42;
    numbers.slot1Number = 3;
    numbers.slot2Number = 4;
    numbers.chip1Number = 1001;
    numbers.chip2Number = -1;

    const struct {
        const char* measurement;
        int32_t timeMin, timeMax;        // asked, in ns
        int32_t appliedMin, appliedMax;  // as the crate applies them
    } cases[] = {
        {"TimeVsDac", 20, 480, 20, 480},          {"TimeVsDac", 0, 600, 0, 511},
        {"TimeVsDelay", -5, 1000, 0, 511},        {"CountVsDac", 0, 600, 0, 600},
        {"OutOfWindowVsDac", -5, 1000, -5, 1000},
    };
    for (const auto& each : cases) {
        const stand_crate::MeasurementRow* row = stand_crate::FindMeasurement(each.measurement);
        ASSERT_NE(row, nullptr) << each.measurement;
        p.timeMin = each.timeMin;
        p.timeMax = each.timeMax;
        RunRecord record;
        RecordSettings(options, *row, numbers, record);
        const std::string what = std::string(each.measurement) + " -time " +
                                 std::to_string(each.timeMin) + " " + std::to_string(each.timeMax);
        EXPECT_EQ(record.windowMinNs, each.appliedMin) << what;
        EXPECT_EQ(record.windowMaxNs, each.appliedMax) << what;
        EXPECT_EQ(record.windowMinNsAsked, each.timeMin) << what;
        EXPECT_EQ(record.windowMaxNsAsked, each.timeMax) << what;
        EXPECT_EQ(record.measurement, row->number) << what;
        EXPECT_EQ(record.measurementName, each.measurement) << what;

        // The crate applies the same window when it measures.
        auto crate = std::make_unique<stand_crate::CCrate>();
        crate->SetParameters(p);
        if (row->slotFiles == stand_crate::Results::kMeans) {
            float mean[2][16];
            float rms[2][16];
            crate->StopRequest() = true;  // the window is applied before the first pulse
            crate->TimeStatistics(mean[0], mean[1], rms[0], rms[1]);
        }
        EXPECT_EQ(crate->windowLow / 2, record.windowMinNs) << what;
        EXPECT_EQ(crate->windowHigh / 2, record.windowMaxNs) << what;
    }

    RunRecord record;
    RecordSettings(options, *stand_crate::FindMeasurement("TimeVsDelay"), numbers, record);
    EXPECT_EQ(record.commandLine, options.commandLine);
    EXPECT_EQ(record.conditionFile, "stand/Condition.ini");
    EXPECT_EQ(record.codeMin, 100);
    EXPECT_EQ(record.codeMax, 900);
    EXPECT_EQ(record.codeStep, 50);
    EXPECT_EQ(record.pulses, 100000);
    EXPECT_EQ(record.tdcStation, 5);
    EXPECT_EQ(record.generatorStation, 7);
    EXPECT_EQ(record.thresholdStation, 9);
    EXPECT_EQ(record.thresholdCode, 40);
    EXPECT_EQ(record.thresholdMin, 3);
    EXPECT_EQ(record.thresholdMax, 200);
    EXPECT_EQ(record.thresholdStep, 7);
    EXPECT_EQ(record.controlWord, 3);
    EXPECT_EQ(record.numbers.conditionNumber, 7);
    EXPECT_EQ(record.numbers.runNumber, 42);
    EXPECT_EQ(record.numbers.slot1Number, 3);
    EXPECT_EQ(record.numbers.slot2Number, 4);
    EXPECT_EQ(record.numbers.chip1Number, 1001);
    EXPECT_EQ(record.numbers.chip2Number, -1);
}

// Writes the pieces one after the other through an ostream over a keeper.
struct Kept {
    std::string passed;
    std::vector<std::string> lines;
};

// The text runs from err into the keeper and on to target's buffer. The result pairs what arrived
// there with the lines the keeper picked out on the way. The keeper is given target's buffer, so
// target is declared first and is destroyed last.
Kept KeepFrom(const std::vector<std::string>& pieces) {
    std::ostringstream target;
    MessageKeeper keeper(target.rdbuf());
    std::ostream err(&keeper);
    for (const std::string& piece : pieces) {
        // A stream buffer takes single characters and whole strings through different virtual
        // functions, overflow and xsputn. Sending one-character pieces through put makes the test
        // cover both ways in, also in the middle of a line.
        if (piece.size() == 1) {
            err.put(piece[0]);  // one character at a time, as put and endl write it
        } else {
            err << piece;
        }
    }
    // The flush comes before target is read, so that passed shows the state after the keeper has
    // been asked to sync.
    err << std::flush;
    // Both members of Kept hold their own values, so the result stays valid after the keeper and
    // target are gone.
    return {target.str(), keeper.Lines()};
}

TEST(MessageKeeper, PassesEverythingOnAndKeepsTheProgramsMessageLines) {
    const Kept kept = KeepFrom({"pelorin: warning: -codes took \"-5\"\n", "unrelated text\n",
                                "pelorin: ", "TDC at station 5 ", "did not verify", "\n",
                                "\rpoint 3 of 10", "\r             \r", "pelorin: stopped\n",
                                "  pelorin: indented is not a message\n", "pelorin: not ended"});
    EXPECT_EQ(
        kept.passed,
        "pelorin: warning: -codes took \"-5\"\nunrelated text\npelorin: TDC at station 5 did "
        "not verify\n\rpoint 3 of 10\r             \rpelorin: stopped\n  pelorin: indented is "
        "not a message\npelorin: not ended");
    const std::vector<std::string> expected = {"pelorin: warning: -codes took \"-5\"",
                                               "pelorin: TDC at station 5 did not verify",
                                               "pelorin: stopped"};
    EXPECT_EQ(kept.lines, expected);
}

}  // namespace
