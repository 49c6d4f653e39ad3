// The program as an operator leaves it running: killed at any moment, pointed at a stand
// that does not answer. What is on disk afterwards, and the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ProgramStand.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using e2e::Stand;
using e2e::Started;
using test_files::Contains;
using test_files::Names;
using test_files::ReadBytes;
using test_files::ReadResultRows;
using test_files::ResultRow;

// A TDC that does not answer as it should: said on standard error, the scan measured and
// written as it would be (rows of zeros without a TDC), status 4. Each mode load that does
// not complete waits its ten seconds, as on the stand.
void ExpectStandSilent(const char* args, const char* sim, const std::string& message) {
    const Stand stand("silent");
    const Started run =
        stand.Run(std::string(args) + " -codes 0 3 1 -pulses 5 -files run_slot.txt", sim);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, message);
    EXPECT_TRUE(Contains(run.out, "Files Saved : 1_1.txt , 1_2.txt\n"));
    for (const char* name : {"1_1.txt", "1_2.txt"}) {
        EXPECT_EQ(ReadResultRows(stand.Work() / name).size(), 4U) << name;
    }
    EXPECT_TRUE(Contains(ReadBytes(stand.Work() / "Condition.ini"), "Measurement_Done=1\r\n"));
}

TEST(RunSafety, AnEmptyTdcStationEndsWithStatus4) {
    ExpectStandSilent("-tdc 5", nullptr,
                      "pelorin: the TDC at station 5: no Q to its set-up; the scan goes on\n");
}

TEST(RunSafety, ATdcModeThatDoesNotLoadEndsWithStatus4) {
    ExpectStandSilent("", "powerup_mode=0;mode_load=never",
                      "pelorin: the TDC at station 21: its set-up did not verify: a setting "
                      "read back differs from the one written (mode 1, 0.5 ns, 2 hits per "
                      "channel, no edges); the scan goes on\n");
}

#if !defined(_WIN32)

// Starts the program in work/ with the arguments, standard input empty, its console to
// files beside work/; returns its process id.
pid_t Start(const Stand& stand, const std::vector<std::string>& args) {
    const std::string program = e2e::Executable().string();
    const std::string work = stand.Work().string();
    const std::string out = (stand.Root() / "stdout.txt").string();
    const std::string err = (stand.Root() / "stderr.txt").string();
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) {
            _exit(126);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Rows 0, 1, 2, ... each whole: what a file holds of the points finished before a kill.
::testing::AssertionResult FinishedPoints(const fs::path& path) {
    const std::vector<ResultRow> rows = ReadResultRows(path);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].key != std::to_string(i)) {
            return ::testing::AssertionFailure()
                   << path << ": row " << i << " has the key " << rows[i].key;
        }
    }
    return ::testing::AssertionSuccess() << rows.size() << " rows";
}

// Killed at random moments of a long scan, again and again: each time the partial files
// hold whole rows of finished points only, the files of the completed run before stay as
// they were, and the next run gets a number of its own.
TEST(RunSafety, KilledAtAnyMomentTheFinishedPointsAreOnDisk) {
    const Stand stand("killed");
    const Started first = stand.Run("-codes 0 15 1 -pulses 20 -files run_slot.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string earlier1 = ReadBytes(stand.Work() / "1_1.txt");
    const std::string earlier2 = ReadBytes(stand.Work() / "1_2.txt");

    std::mt19937 random(20261220u);
    std::uniform_int_distribution<int> moment(0, 900);
    std::vector<std::pair<fs::path, std::string>> partials;  // each partial file as left
    int lastCounted = 1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int waitMs = attempt == 0 ? 0 : moment(random);
        SCOPED_TRACE(::testing::Message() << "killed after " << waitMs << " ms");
        const pid_t pid =
            Start(stand, {"-codes", "0", "30000", "1", "-pulses", "500", "-files", "run_slot.txt"});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        kill(pid, SIGKILL);
        const int status = Wait(pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        EXPECT_EQ(ReadBytes(stand.Work() / "1_1.txt"), earlier1);
        EXPECT_EQ(ReadBytes(stand.Work() / "1_2.txt"), earlier2);
        // The condition file is whole: counted for this run, or (killed before the count)
        // as the last run left it.
        const std::string condition = ReadBytes(stand.Work() / "Condition.ini");
        std::smatch number;
        ASSERT_TRUE(std::regex_search(condition, number, std::regex("Run_Number=([0-9]+)\r\n")))
            << condition;
        const int counted = std::stoi(number[1]);
        EXPECT_TRUE(counted == lastCounted || counted == lastCounted + 1) << condition;
        if (counted == lastCounted + 1) {
            EXPECT_TRUE(Contains(condition, "Measurement_Done=0\r\n"));
        }
        lastCounted = counted;
        for (const std::string& name : Names(stand.Work())) {
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0) {
                EXPECT_TRUE(FinishedPoints(stand.Work() / name));
            }
        }
        for (const auto& earlier : partials) {
            EXPECT_EQ(ReadBytes(earlier.first), earlier.second) << earlier.first;
        }
        partials.clear();
        for (const std::string& name : Names(stand.Work())) {
            if (name.find(".partial") != std::string::npos) {
                partials.emplace_back(stand.Work() / name, ReadBytes(stand.Work() / name));
            }
        }
    }
    // Some kill came after the count, and found points on disk.
    EXPECT_GT(lastCounted, 1);
    const Started next = stand.Run("-codes 0 15 1 -pulses 20 -files run_slot.txt");
    EXPECT_EQ(next.status, 0) << next.err;
    const std::string n = std::to_string(lastCounted + 1);
    EXPECT_TRUE(Contains(next.out, "Run = " + n + ","));
    EXPECT_EQ(ReadResultRows(stand.Work() / (n + "_1.txt")).size(), 16U);
    for (const auto& earlier : partials) {
        EXPECT_EQ(ReadBytes(earlier.first), earlier.second) << earlier.first;
    }
}

#endif

}  // namespace
