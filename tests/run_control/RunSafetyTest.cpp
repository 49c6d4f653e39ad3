// What a run leaves when things go wrong, in this process against the simulated stand: the
// rows on disk while the scan runs, a stop between pulses, the run counted before the scan,
// and the same bytes as a whole-file write when nothing goes wrong.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crate/CCrate.h"
#include "crate/MeasurementTable.h"
#include "ini/CIniFile.h"
#include "platform/Wait.h"
#include "run_control/ResultFile.h"
#include "run_control/RunInFolder.h"
#include "run_control/RunSequence.h"
#include "sim/SimControl.h"
#include "support/TestFiles.h"

namespace {

using run_test::Outcome;
using run_test::RunOnce;
using test_files::AfterRun;
using test_files::Contains;
using test_files::Names;
using test_files::ReadBytes;
using test_files::ReadResultRows;
using test_files::TempDir;
using test_files::WriteBytes;

// Calls the test's function after every generator pulse, with the pulses so far in this run.
class PulseWatch {
  public:
    explicit PulseWatch(std::function<void(long)> onPulse) : onPulse(std::move(onPulse)) {
        pelorin_sim_set_pulse_hook(&PulseWatch::OnPulse, this);
    }
    ~PulseWatch() { pelorin_sim_set_pulse_hook(nullptr, nullptr); }
    PulseWatch(const PulseWatch&) = delete;
    PulseWatch& operator=(const PulseWatch&) = delete;

  private:
    static void OnPulse(long, void* context) {
        auto* self = static_cast<PulseWatch*>(context);
        self->onPulse(++self->pulses);
    }
    std::function<void(long)> onPulse;
    long pulses = 0;
};

// A count scan of codes 0 to 15, 10 pulses each (11 with the unread one), in dir.
RunOptions CountScan(const TempDir& dir) {
    RunOptions o = run_test::ShortRun(dir);
    o.slot1Name = "a.txt";
    o.slot2Name = "b.txt";
    return o;
}

const std::string kCountedCondition =
    "[Current_Measurements_Parameters]\r\nTest_Done=0\r\nMeasurement_Done=0\r\n"
    "Run_Number=1\r\nCalculation_Done=0\r\n";

// While the scan runs: the run is counted, every finished point is in the partial file,
// and the file an earlier run left under the final name is still whole.
TEST(RunSafety, FinishedPointsAreOnDiskWhileTheScanRuns) {
    TempDir dir("streaming");
    WriteBytes(dir / "a.txt", "earlier run\r\n");
    auto crate = std::make_unique<stand_crate::CCrate>();
    std::vector<std::size_t> rowsSeen;
    std::string conditionSeen;
    std::string earlierSeen;
    {
        const PulseWatch watch([&](long pulse) {
            // The last pulse of each point's readout: points 1, 2, 3 are finished before it.
            if (pulse == 12 || pulse == 23 || pulse == 34) {
                rowsSeen.push_back(ReadResultRows(dir / "a.txt.1.partial").size());
                earlierSeen = ReadBytes(dir / "a.txt");
                conditionSeen = ReadBytes(dir / "Condition.ini");
            }
        });
        const Outcome run = RunOnce(CountScan(dir), *crate);
        EXPECT_EQ(run.status, kRunCompleted) << run.err;
    }
    EXPECT_EQ(rowsSeen, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(earlierSeen, "earlier run\r\n");
    EXPECT_EQ(conditionSeen, kCountedCondition);
    EXPECT_EQ(ReadResultRows(dir / "a.txt").size(), 16U);
    EXPECT_EQ(Names(dir.Path()), AfterRun({"Condition.ini", "a.txt", "b.txt"}));
}

// A stop between pulses: the rows of the finished points are written, the run is counted
// with Measurement_Done=0, and the run says how far it got.
TEST(RunSafety, AStoppedRunWritesItsPointsAndEndsWith130) {
    const struct {
        const char* what;
        int measurement;
        long stopAt;  // the pulse after which the stop is requested
        std::size_t rows;
        const char* message;
    } cases[] = {
        {"count scan", 0, 25, 2, "pelorin: the run was stopped after 2 of 16 points\n"},
        {"time scan", 2, 36, 3, "pelorin: the run was stopped after 3 of 16 points\n"},
        {"before the first point", 0, 1, 0, "pelorin: the run was stopped after 0 of 16 points\n"},
        {"pulse burst", 7, 5000, 0, "pelorin: the run was stopped after 0 of 1 point\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("stopped");
        WriteBytes(dir / "a.txt", "earlier run\r\n");
        RunOptions options = CountScan(dir);
        options.measurement = c.measurement;
        options.add1Name = "r1.txt";
        options.add2Name = "r2.txt";
        auto crate = std::make_unique<stand_crate::CCrate>();
        long pulses = 0;
        Outcome run{};
        {
            const PulseWatch watch([&](long pulse) {
                pulses = pulse;
                if (pulse == c.stopAt) {
                    crate->StopRequest().store(true);
                }
            });
            run = RunOnce(options, *crate);
        }
        EXPECT_EQ(run.status, kRunStopped);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(pulses, c.stopAt) << "no pulse after the stop";
        EXPECT_TRUE(
            Contains(run.out, "Files Saved : a.txt , b.txt\n              r1.txt , r2.txt\n"));
        EXPECT_EQ(ReadBytes(dir / "Condition.ini"), kCountedCondition);
        if (c.rows == 0) {
            // Nothing measured: the earlier file stays, no partial file is left.
            EXPECT_EQ(ReadBytes(dir / "a.txt"), "earlier run\r\n");
            EXPECT_EQ(Names(dir.Path()), AfterRun({"Condition.ini", "a.txt"}));
        } else {
            EXPECT_EQ(ReadResultRows(dir / "a.txt").size(), c.rows);
            EXPECT_EQ(ReadResultRows(dir / "b.txt").size(), c.rows);
            const std::size_t additional = c.measurement == 2 ? 4U : 2U;
            EXPECT_EQ(Names(dir.Path()).size(), AfterRun({"Condition.ini"}).size() + additional);
        }
    }
}

// A run that nothing disturbs leaves exactly the bytes that writing each container whole
// after the scan gives.
TEST(RunSafety, ACompletedRunWritesTheSameBytesAsAWholeFileWrite) {
    for (const char* name : {"CountVsDac", "TimeVsDac", "CountVsTime"}) {
        SCOPED_TRACE(name);
        const stand_crate::MeasurementRow& row = *stand_crate::FindMeasurement(name);
        TempDir dir("whole");
        RunOptions options = CountScan(dir);
        options.measurement = row.number;
        options.add1Name = "r1.txt";
        options.add2Name = "r2.txt";
        if (row.slotFiles == stand_crate::Results::kHistograms) {
            // The histogram fires at the first code: one where the chips answer every pulse,
            // so that it has rows whatever the noise.
            options.parameters.codeMin = 12;
        }
        auto crate = std::make_unique<stand_crate::CCrate>();
        pelorin_sim_reset();
        const Outcome run = RunOnce(options, *crate);
        EXPECT_EQ(run.status, kRunCompleted) << run.err;

        // The same scan again on a fresh stand, the containers written whole.
        pelorin_sim_reset();
        auto again = std::make_unique<stand_crate::CCrate>();
        stand_crate::CountStorage count[2];
        stand_crate::TimeStorage mean[2];
        stand_crate::TimeStorage rms[2];
        stand_crate::HistogramStorage histogram[2];
        stand_crate::CountStorage* counts[2] = {&count[0], &count[1]};
        stand_crate::TimeStorage* means[2] = {&mean[0], &mean[1]};
        stand_crate::TimeStorage* spreads[2] = {&rms[0], &rms[1]};
        stand_crate::HistogramStorage* histograms[2] = {&histogram[0], &histogram[1]};
        again->SetParameters(options.parameters);
        again->SetCountStorages(counts);
        again->SetTimeStorages(means);
        again->SetRmsStorages(spreads);
        again->SetHistogramStorages(histograms);
        again->SetStop(false);
        again->measurements[row.number]();
        const std::string whole = (dir / "whole.txt").string();
        const auto expect = [&](const auto& storage, const char* name) {
            ASSERT_TRUE(storage.Write(whole.c_str()));
            EXPECT_EQ(ReadBytes(dir / name), ReadBytes(whole)) << name;
        };
        if (row.slotFiles == stand_crate::Results::kCounts) {
            expect(count[0], "a.txt");
            expect(count[1], "b.txt");
        } else if (row.slotFiles == stand_crate::Results::kMeans) {
            expect(mean[0], "a.txt");
            expect(mean[1], "b.txt");
            expect(rms[0], "r1.txt");
            expect(rms[1], "r2.txt");
        } else {
            expect(histogram[0], "a.txt");
            expect(histogram[1], "b.txt");
        }
    }
}

void NoWait(int) {}

// A module that does not answer, or a unit that cannot be loaded, is said when found; the
// run is measured and written as it would be, and ends with 4. A mode load that does not
// complete is said before it is waited for (here the wait takes no time).
TEST(RunSafety, AStandThatDoesNotAnswerEndsWith4) {
    const std::string waits =
        "pelorin: the TDC at station %: waiting up to 10 s for its mode load to complete "
        "(Ctrl-C stops the run)\n";
    const struct {
        const char* what;
        const char* sim;
        std::function<void(RunOptions&)> change;
        std::string says;
    } cases[] = {
        {"an empty threshold station", "empty=9",
         [](RunOptions& o) { o.parameters.thresholdStation = 9; },
         "pelorin: the threshold module at station 9: no Q to its control register write; "
         "the scan goes on\n"},
        {"an empty TDC station", "", [](RunOptions& o) { o.parameters.tdcStation = 5; },
         waits.substr(0, waits.find('%')) + "5" + waits.substr(waits.find('%') + 1) +
             "pelorin: the TDC at station 5: no Q to its set-up; the scan goes on\n"},
        {"a TDC mode that does not load", "powerup_mode=0;mode_load=never", [](RunOptions&) {},
         waits.substr(0, waits.find('%')) + "21" + waits.substr(waits.find('%') + 1) +
             "pelorin: the TDC at station 21: its set-up did not verify: a setting read back "
             "differs from the one written (mode 1, 0.5 ns, 2 hits per channel, no edges); the "
             "scan goes on\n"},
        {"a delay scan without the port driver", "port=off",
         [](RunOptions& o) {
             o.measurement = 4;
             o.add1Name = "c.txt";
             o.add2Name = "d.txt";
         },
         std::string("pelorin: the delay unit on the parallel port cannot be loaded: the port "
                     "driver is not open (") +
             PELORIN_SIM_FILE +
             " is loaded, but its IsDriverOpened gives 0 after OpenDriver); the scan goes on, "
             "but what it measures is not set by the unit\n"},
    };
    const platform::WaitFunction realWait = platform::SetWaitFunction(NoWait);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("silent");
        RunOptions options = CountScan(dir);
        c.change(options);
        pelorin_sim_reset();
        ASSERT_EQ(pelorin_sim_configure(c.sim), 1);
        auto crate = std::make_unique<stand_crate::CCrate>();
        const Outcome run = RunOnce(options, *crate);
        crate.reset();
        pelorin_sim_reset();
        EXPECT_EQ(run.status, kRunStandSilent);
        EXPECT_EQ(run.err, c.says);
        EXPECT_EQ(ReadResultRows(dir / "a.txt").size(), 16U);
        EXPECT_EQ(ReadResultRows(dir / "b.txt").size(), 16U);
        EXPECT_TRUE(Contains(ReadBytes(dir / "Condition.ini"), "Measurement_Done=1\r\n"));
    }
    platform::SetWaitFunction(realWait);
}

// A partial file that an earlier run left under the name is never touched: the next free
// name is taken, and a file without rows leaves the final name as it was.
TEST(RunSafety, APartialFileOfAnEarlierRunIsNeverTouched) {
    TempDir dir("partials");
    WriteBytes(dir / "x.txt.7.partial", "left by a killed run\r\n");
    WriteBytes(dir / "x.txt", "earlier\r\n");
    stand_crate::CountStorage storage;
    std::string reason;
    {
        ResultFile file((dir / "x.txt").string(), storage);
        ASSERT_TRUE(file.Create(7, reason)) << reason;
        EXPECT_EQ(file.PartialPath(), (dir / "x.txt.7-1.partial").string());
        ASSERT_TRUE(file.Finish(reason)) << reason;
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"x.txt", "x.txt.7.partial"}));
    EXPECT_EQ(ReadBytes(dir / "x.txt"), "earlier\r\n");

    const int values[16] = {1, 2, 3};
    storage.Append(4, values);
    ResultFile file((dir / "x.txt").string(), storage);
    ASSERT_TRUE(file.Create(7, reason)) << reason;
    ASSERT_TRUE(file.AppendNew(reason)) << reason;
    EXPECT_EQ(ReadResultRows(file.PartialPath()).size(), 1U);
    ASSERT_TRUE(file.Finish(reason)) << reason;
    EXPECT_EQ(ReadBytes(dir / "x.txt"), "4\t1\t2\t3\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t\r\n");
    EXPECT_EQ(ReadBytes(dir / "x.txt.7.partial"), "left by a killed run\r\n");
}

// A partial file that a killed run left without a row goes when the next run makes a
// partial file for the same result file; one with rows, and one that a running scan holds,
// stay.
TEST(RunSafety, AnEmptyPartialFileOfAnEndedRunGoes) {
    TempDir dir("empty-partials");
    WriteBytes(dir / "x.txt.7.partial", "");
    WriteBytes(dir / "x.txt.5-2.partial", "");
    WriteBytes(dir / "x.txt.6.partial", "4\t1\r\n");
    WriteBytes(dir / "y.txt.5.partial", "");
    stand_crate::CountStorage held;
    ResultFile running((dir / "x.txt").string(), held);
    std::string reason;
    ASSERT_TRUE(running.Create(8, reason)) << reason;
    stand_crate::CountStorage storage;
    ResultFile file((dir / "x.txt").string(), storage);
    ASSERT_TRUE(file.Create(7, reason)) << reason;
    EXPECT_EQ(file.PartialPath(), (dir / "x.txt.7.partial").string());
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"x.txt.6.partial", "x.txt.7.partial",
                                                           "x.txt.8.partial", "y.txt.5.partial"}));
    running.Discard();
    file.Discard();
}

TEST(RunSafety, PartialNamesAreKnownByTheirShape) {
    const struct {
        const char* name;
        const char* of;
        bool partial;
    } cases[] = {
        {"x.txt.7.partial", "", true},         {"x.txt.7-12.partial", "", true},
        {"x.txt.7.partial", "x.txt", true},    {"x.txt.7-1.partial", "x.txt", true},
        {"x.txt.7.partial", "y.txt", false},   {"xx.txt.7.partial", "x.txt", false},
        {"x.txt.partial", "", false},          {".7.partial", "", false},
        {"x.txt.-1.partial", "", false},       {"x.txt.7-.partial", "", false},
        {"x.txt.7.partial.txt", "", false},    {"x.txt", "", false},
        {"Condition.ini.1.partial", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResultFile::IsPartialName(c.name, c.of), c.partial) << c.name << " of " << c.of;
    }
}

}  // namespace
