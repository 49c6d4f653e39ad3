// The running run's state file beside the condition file: there and held from before the
// first pulse, saying what the run is and which partial files it writes, its count kept up to
// date in place, and after the run its record line with how it ended.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crate/CCrate.h"
#include "platform/HeldFile.h"
#include "run_control/RunInFolder.h"
#include "run_control/RunState.h"
#include "sim/SimControl.h"
#include "support/TestFiles.h"

#if defined(PELORIN_WITH_RECORD)
#include <nlohmann/json.hpp>
#endif

namespace {

namespace fs = std::filesystem;
using run_test::Outcome;
using run_test::RunOnce;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::TempDir;

#if defined(PELORIN_WITH_RECORD)

using Json = nlohmann::ordered_json;

// Calls the test's function after every generator pulse, with the pulses so far.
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

RunOptions CountScan(const TempDir& dir) {
    RunOptions o = run_test::ShortRun(dir);
    o.slot1Name = "a.txt";
    o.slot2Name = "b.txt";
    return o;
}

struct Seen {
    bool parsed = false;
    RunStateRead state;
    platform::Holder holder = platform::Holder::Unknown;
    std::string reason;
};

Seen Look(const std::string& path) {
    Seen seen;
    seen.holder = platform::HolderOf(path, seen.reason);
    seen.parsed = ParseRunState(ReadBytes(path), seen.state, seen.reason);
    return seen;
}

TEST(RunState, WhileTheScanRunsItSaysWhatRunsAndAfterItHowItEnded) {
    TempDir dir("state");
    const std::string path = RunStatePath((dir / "Condition.ini").string());
    EXPECT_EQ(fs::path(path).filename().string(), "Condition.ini.state.json");
    auto crate = std::make_unique<stand_crate::CCrate>();
    Seen first;
    {
        // The first pulse: the scan has started, no point is stored yet.
        const PulseWatch watch([&](long pulse) {
            if (pulse == 1) {
                first = Look(path);
            }
        });
        const Outcome run = RunOnce(CountScan(dir), *crate);
        ASSERT_EQ(run.status, kRunCompleted) << run.err;
    }
    ASSERT_TRUE(first.parsed) << first.reason;
    EXPECT_EQ(first.holder, platform::Holder::Running) << first.reason;
    const RunStateRead& running = first.state;
    EXPECT_TRUE(running.running);
    EXPECT_EQ(running.run, 1);
    EXPECT_EQ(running.measurement, "CountVsDac");
    EXPECT_EQ(running.pulses, 10);
    EXPECT_EQ(running.points, 16);
    EXPECT_EQ(running.pointsDone, 0);
    EXPECT_FALSE(running.start.empty());
    ASSERT_EQ(running.files.size(), 2U);
    EXPECT_EQ(running.files[0].path, (dir / "a.txt").string());
    EXPECT_EQ(running.files[0].partial, (dir / "a.txt").string() + ".1.partial");
    EXPECT_EQ(running.files[0].file, 0);
    EXPECT_EQ(running.files[1].partial, (dir / "b.txt").string() + ".1.partial");
    EXPECT_EQ(running.files[1].file, 1);

    const Seen last = Look(path);
    ASSERT_TRUE(last.parsed) << last.reason;
    EXPECT_EQ(last.holder, platform::Holder::Gone) << last.reason;
    EXPECT_FALSE(last.state.running);
    EXPECT_EQ(last.state.status, kRunCompleted);
    EXPECT_EQ(last.state.reason, "completed");
    EXPECT_FALSE(last.state.stopped);
    EXPECT_EQ(last.state.pointsDone, 16);
    ASSERT_EQ(last.state.files.size(), 2U);
    EXPECT_TRUE(last.state.files[1].written);
    EXPECT_EQ(last.state.files[1].rows, 16);
    EXPECT_EQ(last.state.files[1].file, 1);

    // The ended state holds the run's record line, key for key.
    std::string lineText;
    std::getline(std::istringstream(ReadBytes(dir / kRunRecordName)), lineText);
    const Json line = Json::parse(lineText);
    const Json state = Json::parse(ReadBytes(path));
    for (const auto& item : line.items()) {
        if (item.key() == "files") {
            ASSERT_EQ(state["files"].size(), item.value().size());
            for (std::size_t i = 0; i < item.value().size(); ++i) {
                for (const auto& field : item.value()[i].items()) {
                    EXPECT_EQ(state["files"][i][field.key()], field.value()) << field.key();
                }
            }
            continue;
        }
        EXPECT_EQ(state[item.key()], item.value()) << item.key();
    }
}

TEST(RunState, AStoppedRunsStateSaysSoAndHowFarItGot) {
    TempDir dir("state-stopped");
    auto crate = std::make_unique<stand_crate::CCrate>();
    {
        const PulseWatch watch([&](long pulse) {
            if (pulse == 25) {
                crate->StopRequest().store(true);
            }
        });
        const Outcome run = RunOnce(CountScan(dir), *crate);
        ASSERT_EQ(run.status, kRunStopped) << run.err;
    }
    const Seen last = Look(RunStatePath((dir / "Condition.ini").string()));
    ASSERT_TRUE(last.parsed) << last.reason;
    EXPECT_FALSE(last.state.running);
    EXPECT_TRUE(last.state.stopped);
    EXPECT_EQ(last.state.status, kRunStopped);
    EXPECT_EQ(last.state.pointsDone, 2);
    EXPECT_EQ(last.state.points, 16);
}

// A state file that cannot be made is said, and the run measures as it would.
TEST(RunState, AStateFileThatCannotBeMadeIsSaidAndTheRunGoesOn) {
    TempDir dir("state-blocked");
    fs::create_directory(RunStatePath((dir / "Condition.ini").string()));
    auto crate = std::make_unique<stand_crate::CCrate>();
    const Outcome run = RunOnce(CountScan(dir), *crate);
    EXPECT_EQ(run.status, kRunCompleted) << run.err;
    EXPECT_TRUE(Contains(run.err, "pelorin: warning: cannot write the run's state file "));
    EXPECT_TRUE(Contains(run.err, "a watcher cannot follow this run"));
    EXPECT_EQ(test_files::ReadResultRows(dir / "a.txt").size(), 16U);
    EXPECT_TRUE(Contains(ReadBytes(dir / kRunRecordName), "cannot write the run's state file"));
}

// The count is written in place, at most every update interval and at the scan's start,
// and the file keeps its length; the last count before the end is in the ended state.
TEST(RunState, TheCountIsWrittenInPlaceAtMostEveryInterval) {
    TempDir dir("state-count");
    std::chrono::steady_clock::time_point now{};
    std::ostringstream err;
    RunState state(err, [&] { return now; });
    RunRecord record;
    record.measurementName = "CountVsDac";
    record.numbers.runNumber = 4;
    GrowingFile file;
    file.path = "a.txt";
    file.partial = "a.txt.4.partial";
    state.Begin((dir / "Condition.ini").string(), record, {file});
    const std::string path = state.Path();
    RunStateRead read;
    std::string reason;
    ASSERT_TRUE(ParseRunState(ReadBytes(path), read, reason)) << reason;
    EXPECT_EQ(read.points, -1) << "not known before the scan starts";
    const std::size_t length = ReadBytes(path).size();

    state.ScanStarted(100, 10);
    ASSERT_TRUE(ParseRunState(ReadBytes(path), read, reason)) << reason;
    EXPECT_EQ(read.points, 100);
    EXPECT_EQ(read.scanSeconds, 0.0);
    now += std::chrono::milliseconds(100);
    state.PointStored(1, 0);
    ASSERT_TRUE(ParseRunState(ReadBytes(path), read, reason)) << reason;
    EXPECT_EQ(read.pointsDone, 0) << "within the interval nothing is written";
    now += RunState::kUpdateInterval;
    state.PulsesFired(6);
    ASSERT_TRUE(ParseRunState(ReadBytes(path), read, reason)) << reason;
    EXPECT_EQ(read.pointsDone, 1);
    EXPECT_EQ(read.pulsesDone, 6);
    EXPECT_DOUBLE_EQ(read.scanSeconds, 0.35);
    now += std::chrono::seconds(3000);
    state.PointStored(99, 98);
    ASSERT_TRUE(ParseRunState(ReadBytes(path), read, reason)) << reason;
    EXPECT_EQ(read.pointsDone, 99);
    EXPECT_EQ(read.pulsesDone, 0);
    EXPECT_EQ(ReadBytes(path).size(), length);
    EXPECT_EQ(err.str(), "");
}

#else

TEST(RunState, ABuildWithoutTheRecordKeepsNoStateFile) {
    TempDir dir("state-none");
    auto crate = std::make_unique<stand_crate::CCrate>();
    RunOptions options = run_test::ShortRun(dir);
    options.slot1Name = "a.txt";
    const Outcome run = RunOnce(options, *crate);
    EXPECT_EQ(run.status, kRunCompleted) << run.err;
    EXPECT_FALSE(fs::exists(RunStatePath((dir / "Condition.ini").string())));
}

#endif

}  // namespace
