// The program as an operator leaves it running: killed at any moment, pointed at a stand
// that does not answer. What is on disk afterwards, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ProgramStand.h"
#include "support/Permissions.h"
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
using test_files::AfterRun;
using test_files::Contains;
using test_files::Names;
using test_files::ReadBytes;
using test_files::ReadResultRows;
using test_files::ResultRow;
using test_files::WriteBytes;

// A TDC that does not answer as it should is said on standard error, in this process with
// the mode load's wait replaced (tests/run_control). Through the program: a delay scan whose
// port driver does not open is measured and written as it would be (times without the
// delay unit), names the library, and ends with status 4.
TEST(RunSafety, ADelayScanWithoutThePortDriverEndsWithStatus4) {
    const Stand stand("noport");
    const Started run = stand.Run(
        "-measurement TimeVsDelay -codes 0 3 1 -pulses 5 -files run_slot.txt", "port=off");
    EXPECT_EQ(run.status, 4);
    EXPECT_TRUE(test_files::BeginsWith(run.err,
                                       "pelorin: the delay unit on the parallel port cannot be "
                                       "loaded: the port driver is not open ("));
    EXPECT_TRUE(Contains(run.err,
                         "is loaded, but its IsDriverOpened gives 0 after OpenDriver); "
                         "the scan goes on, but what it measures is not set by the "
                         "unit\n"));
    EXPECT_TRUE(Contains(run.out, "Files Saved : 1_1.txt , 1_2.txt\n"));
    for (const char* name : {"1_1.txt", "1_2.txt"}) {
        EXPECT_EQ(ReadResultRows(stand.Work() / name).size(), 4U) << name;
    }
    EXPECT_TRUE(Contains(ReadBytes(stand.Work() / "Condition.ini"), "Measurement_Done=1\r\n"));
}

// A result directory that this user may not write refuses the run before it measures: the
// partial file cannot be created there. The condition file is not counted.
TEST(RunSafety, AResultDirectoryThatCannotBeWrittenRefusesTheRun) {
    PELORIN_SKIP_UNLESS_PERMISSIONS_HOLD();
    const Stand stand("lockeddir");
    fs::create_directory(stand.Work() / "data");
    fs::permissions(stand.Work() / "data", fs::perms::owner_read | fs::perms::owner_exec);
    const Started run = stand.Run("-dir data -files run_slot.txt -pulses 5");
    fs::permissions(stand.Work() / "data", fs::perms::owner_all);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "pelorin: cannot create the result file data"));
    EXPECT_TRUE(Contains(run.err, "1_1.txt.1.partial (for data"));
    EXPECT_FALSE(fs::exists(stand.Work() / "Condition.ini"));
    EXPECT_TRUE(fs::is_empty(stand.Work() / "data"));
}

#if !defined(_WIN32)

// Starts the program in work/ with the arguments, standard input empty, its console to
// files beside work/; returns its process id. sim, when given, goes to the simulated stand.
// out, when given, is the open file standard output goes to in place of stdout.txt.
pid_t Start(const Stand& stand, const std::vector<std::string>& args, const char* sim = nullptr,
            int out = -1) {
    const std::string program = e2e::Executable().string();
    const std::string work = stand.Work().string();
    const std::string outFile = (stand.Root() / "stdout.txt").string();
    const std::string err = (stand.Root() / "stderr.txt").string();
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (sim != nullptr) {
            setenv("PELORIN_SIM", sim, 1);
        }
        if (chdir(work.c_str()) != 0) {
            _exit(126);
        }
        // The default answers, as from a shell at a terminal, also when the tests themselves
        // run under nohup or in a script's background.
        for (const int stopSignal : {SIGINT, SIGTERM, SIGHUP}) {
            signal(stopSignal, SIG_DFL);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int o = out >= 0 ? out : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    std::vector<std::pair<fs::path, std::string>> partials;  // each partial file with rows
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
        // Those that hold rows stay as they are. An empty one, of a run killed before its
        // first point, goes with the next run of its result file, which may take its name
        // again: a run killed before it was counted left its number to the next.
        partials.clear();
        for (const std::string& name : Names(stand.Work())) {
            if (name.find(".partial") != std::string::npos) {
                const std::string bytes = ReadBytes(stand.Work() / name);
                if (!bytes.empty()) {
                    partials.emplace_back(stand.Work() / name, bytes);
                }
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

// Waits until the file holds at least rows whole rows; false after ten seconds.
bool WaitForRows(const fs::path& path, std::size_t rows) {
    for (int i = 0; i < 1000; ++i) {
        if (ReadResultRows(path).size() >= rows) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Ctrl-C, a termination request or a hang-up (the terminal window closed, the ssh connection
// dropped) in the middle of a scan: the scan ends at its next check point, the rows of the points
// measured are under the final names, the run is counted with Measurement_Done=0, standard error
// says how far it got, and the status is 130.
TEST(RunSafety, AStopSignalInTheMiddleOfAScanKeepsThePointsMeasured) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        int signal;
        std::vector<std::string> files;
    } cases[] = {
        {"count scan, SIGINT",
         {"-codes", "0", "30000", "1", "-pulses", "500", "-files", "run_slot.txt"},
         SIGINT,
         {"1_1.txt", "1_2.txt"}},
        {"time scan, SIGTERM",
         {"-measurement", "TimeVsDac", "-codes", "0", "30000", "1", "-pulses", "500", "-files",
          "m_slot.txt", "-files_add", "r_slot.txt"},
         SIGTERM,
         {"m_1.txt", "m_2.txt", "r_1.txt", "r_2.txt"}},
        {"count scan, SIGHUP",
         {"-codes", "0", "30000", "1", "-pulses", "500", "-files", "run_slot.txt"},
         SIGHUP,
         {"1_1.txt", "1_2.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Stand stand("signal");
        const pid_t pid = Start(stand, c.args);
        ASSERT_GT(pid, 0);
        const bool started = WaitForRows(stand.Work() / (c.files[0] + ".1.partial"), 3);
        kill(pid, c.signal);
        const int status = Wait(pid);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);

        std::vector<std::string> expected = c.files;
        expected.push_back("Condition.ini");
        EXPECT_EQ(Names(stand.Work()), AfterRun(expected));
        const std::size_t rows = ReadResultRows(stand.Work() / c.files[0]).size();
        EXPECT_GE(rows, 3U);
        EXPECT_LT(rows, 30001U);
        for (const std::string& name : c.files) {
            EXPECT_TRUE(FinishedPoints(stand.Work() / name));
            EXPECT_EQ(ReadResultRows(stand.Work() / name).size(), rows) << name;
        }
        EXPECT_EQ(ReadBytes(stand.Work() / "Condition.ini"),
                  "[Current_Measurements_Parameters]\r\nTest_Done=0\r\nMeasurement_Done=0\r\n"
                  "Run_Number=1\r\nCalculation_Done=0\r\n");
        const std::string err = e2e::ConsoleText(stand.Root() / "stderr.txt");
        EXPECT_EQ(err, "pelorin: the run was stopped after " + std::to_string(rows) +
                           " of 30001 points\n");
        const std::string out = e2e::ConsoleText(stand.Root() / "stdout.txt");
        EXPECT_TRUE(Contains(out, "Min = 0, Max = 30000, Step = 1, Pulses = 500\n"));
        EXPECT_TRUE(Contains(out, "Files Saved : "));
    }
}

// A stop while the TDC's mode load is awaited: the wait is said at once, and the stop ends
// the run within a second or two instead of after the load's ten seconds. Nothing was
// measured, so no result file is written; the run is counted.
TEST(RunSafety, AStopDuringAModeLoadEndsTheRunAtOnce) {
    const Stand stand("modeload");
    const pid_t pid = Start(stand, {"-files", "run_slot.txt"}, "powerup_mode=0;mode_load=never");
    ASSERT_GT(pid, 0);
    const fs::path err = stand.Root() / "stderr.txt";
    const std::string waiting =
        "pelorin: the TDC at station 21: waiting up to 10 s for its mode load to complete "
        "(Ctrl-C stops the run)\n";
    for (int i = 0; i < 500 && !Contains(e2e::ConsoleText(err), waiting); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto stopped = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    const int status = Wait(pid);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(e2e::ConsoleText(err),
              waiting + "pelorin: the run was stopped after 0 of 16 points\n");
    EXPECT_EQ(Names(stand.Work()), AfterRun({"Condition.ini"}));
    EXPECT_TRUE(Contains(ReadBytes(stand.Work() / "Condition.ini"), "Measurement_Done=0\r\n"));
}

// A second stop ends the program at once. The first one has ended the scan and the files
// are in place, but the program cannot go on: its standard output is a pipe that nobody
// reads and that is full, so the line "Files Saved" waits there. The second stop ends it;
// the run stays counted as not measured, and no record line is written.
TEST(RunSafety, ASecondStopSignalEndsTheProgramAtOnce) {
    const Stand stand("twice");
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid =
        Start(stand, {"-codes", "0", "30000", "1", "-pulses", "500", "-files", "run_slot.txt"},
              nullptr, pipeEnds[1]);
    ASSERT_GT(pid, 0);
    const bool scanning = WaitForRows(stand.Work() / "1_1.txt.1.partial", 3);
    // The scan writes nothing to standard output: the pipe is filled while it runs.
    const int flags = fcntl(pipeEnds[1], F_GETFL);
    fcntl(pipeEnds[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(pipeEnds[1], block.data(), block.size()) > 0) {
    }
    fcntl(pipeEnds[1], F_SETFL, flags);
    kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the first Ctrl-C only asks the scan to stop";
    kill(pid, SIGINT);
    const int status = Wait(pid);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    ASSERT_TRUE(scanning);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(Contains(ReadBytes(stand.Work() / "Condition.ini"), "Measurement_Done=0\r\n"));
    // As after a kill, the lock file stays, no longer locked: the next run takes it over; so
    // does the run's state file, which says the run was running.
    std::vector<std::string> left = {"1_1.txt", "1_2.txt", "Condition.ini", "Condition.ini.lock"};
    if (RunRecordKept()) {
        left.push_back("Condition.ini.state.json");
    }
    EXPECT_EQ(Names(stand.Work()), left);
    EXPECT_TRUE(FinishedPoints(stand.Work() / "1_1.txt"));
}

// A stop asked for in the first milliseconds, before the scan has begun or even before the
// run is counted, is never lost: a run that would end at once with status 0 ends with 130
// (or, stopped before the handlers were in place, by the signal itself).
TEST(RunSafety, AStopInTheFirstMillisecondsIsNeverLost) {
    const Stand stand("early");
    // The moments span three times what the program takes to start and end with nothing to
    // do, at least 30 ms: a build with sanitizers starts far more slowly.
    const auto helpStart = std::chrono::steady_clock::now();
    const pid_t help = Start(stand, {"-help"});
    ASSERT_GT(help, 0);
    Wait(help);
    const auto helpTook = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - helpStart);
    const int latest = std::max(30000, 3 * static_cast<int>(helpTook.count()));
    std::mt19937 random(20261221u);
    std::uniform_int_distribution<int> moment(0, latest);
    int stoppedBy130 = 0;
    for (int attempt = 0; attempt < 60; ++attempt) {
        const int waitUs = attempt < 5 ? 0 : moment(random);
        SCOPED_TRACE(::testing::Message() << "stopped after " << waitUs << " us");
        // Seconds of scan, far longer than the wait: a stop that is lost shows as a run
        // measured to its end.
        const pid_t pid =
            Start(stand, {"-codes", "0", "30000", "1", "-pulses", "100", "-files", "run_slot.txt"});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(waitUs));
        kill(pid, attempt % 2 == 0 ? SIGINT : SIGTERM);
        const int status = Wait(pid);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 130) << e2e::ConsoleText(stand.Root() / "stderr.txt");
            stoppedBy130 += WEXITSTATUS(status) == 130 ? 1 : 0;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status));
        }
    }
    // Most requests come after the handlers are in place.
    EXPECT_GT(stoppedBy130, 10);
}

// Two outcomes at once: the status says the more serious one. A stop together with a stand
// that does not answer is 130; a stop together with a result file that cannot be written
// is 3, and the rows measured wait in its partial file.
TEST(RunSafety, AStopWithAnotherOutcomeEndsWithTheMoreSeriousStatus) {
    const struct {
        const char* what;
        const char* sim;
        bool finalNameIsAFolder;
        int status;
    } cases[] = {
        {"a threshold module that does not answer", "empty=9", false, 130},
        {"a result file that cannot take its name", nullptr, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Stand stand("two");
        std::vector<std::string> args = {"-codes",  "0",   "30000",  "1",
                                         "-pulses", "500", "-files", "run_slot.txt"};
        if (c.sim != nullptr) {
            args.insert(args.end(), {"-le32_trh", "9"});
        }
        const pid_t pid = Start(stand, args, c.sim);
        ASSERT_GT(pid, 0);
        const bool started = WaitForRows(stand.Work() / "1_2.txt.1.partial", 3);
        // A folder put where the slot-1 file goes while the scan runs (one there before the
        // scan refuses the run).
        if (c.finalNameIsAFolder) {
            fs::create_directory(stand.Work() / "1_1.txt");
        }
        kill(pid, SIGINT);
        const int status = Wait(pid);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFEXITED(status));
        const std::string err = e2e::ConsoleText(stand.Root() / "stderr.txt");
        EXPECT_EQ(WEXITSTATUS(status), c.status) << err;
        EXPECT_TRUE(Contains(err, "pelorin: the run was stopped after ")) << err;
        const std::size_t rows = ReadResultRows(stand.Work() / "1_2.txt").size();
        EXPECT_GE(rows, 3U);
        if (c.finalNameIsAFolder) {
            EXPECT_TRUE(Contains(err, "pelorin: cannot write 1_1.txt: ")) << err;
            EXPECT_TRUE(Contains(err, "; its rows are in 1_1.txt.1.partial\n")) << err;
            EXPECT_EQ(ReadResultRows(stand.Work() / "1_1.txt.1.partial").size(), rows);
        } else {
            EXPECT_TRUE(Contains(err, "pelorin: the threshold module at station 9: ")) << err;
            EXPECT_EQ(ReadResultRows(stand.Work() / "1_1.txt").size(), rows);
        }
    }
}

#endif

#if !defined(_WIN32)

// A file-size limit (ulimit -f) reached in the middle of a scan is a write that fails, as on
// a full disk: the partial files keep whole rows and the count is said, the run ends with the
// status of a file it could not write, its record line and its condition file are saved and
// its lock is let go.
TEST(RunSafety, AFileSizeLimitReachedMidScanIsAFailedWriteNotADeath) {
    const Stand stand("sizelimit");
    // 8 blocks of 512 bytes: some 70 rows of a count file.
    const std::string command = "cd " + e2e::Quoted(stand.Work()) + " && ulimit -f 8 && " +
                                e2e::Quoted(e2e::Executable()) +
                                " -codes 0 2000 1 -pulses 20 -files run_slot.txt > " +
                                e2e::Quoted(stand.Root() / "out.txt") + " 2> " +
                                e2e::Quoted(stand.Root() / "err.txt") + " < /dev/null";
    const int result = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(result)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(result), 3);
    const std::string err = e2e::ConsoleText(stand.Root() / "err.txt");
    for (const char* name : {"1_1.txt", "1_2.txt"}) {
        SCOPED_TRACE(name);
        const fs::path partial = stand.Work() / (std::string(name) + ".1.partial");
        const std::string bytes = ReadBytes(partial);
        ASSERT_FALSE(bytes.empty());
        EXPECT_LE(bytes.size(), 8U * 512U);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        const std::size_t rows = ReadResultRows(partial).size();
        EXPECT_TRUE(Contains(err, "pelorin: cannot write " + std::string(name) +
                                      ": File too large; " + std::to_string(rows) +
                                      " of its 2001 rows are in " + partial.filename().string() +
                                      ", the other " + std::to_string(2001 - rows) + " are lost\n"))
            << err;
    }
    EXPECT_FALSE(fs::exists(stand.Work() / "Condition.ini.lock"));
    const std::string condition = ReadBytes(stand.Work() / "Condition.ini");
    EXPECT_TRUE(Contains(condition, "Run_Number=1\r\n"));
    EXPECT_TRUE(Contains(condition, "Measurement_Done=1\r\n"));
    if (RunRecordKept()) {
        EXPECT_TRUE(Contains(ReadBytes(stand.Work() / kRunRecordName), "\"status\":3"));
    }
}

#endif

#if defined(__linux__)

// A folder of its own on a small memory file system, for a test that fills it up; nothing
// when this process may not mount one (not root, or in a container without the right).
class SmallDisk {
  public:
    SmallDisk(const fs::path& at, const char* size) : at(at) {
        fs::create_directory(at);
        const std::string command = "mount -t tmpfs -o size=" + std::string(size) + " tmpfs " +
                                    e2e::Quoted(at) + " 2>/dev/null";
        mounted = std::system(command.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted) {
            std::system(("umount " + e2e::Quoted(at)).c_str());
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted; }

  private:
    fs::path at;
    bool mounted = false;
};

// The first count of rows in a message "... holds the first K of N rows ...".
std::size_t HeldRows(const std::string& err) {
    std::smatch held;
    return std::regex_search(err, held, std::regex("holds the first ([0-9]+) of"))
               ? std::stoul(held[1])
               : 0;
}

// A result folder that fills up in the middle of the scan: the message says how many rows
// the partial file holds; when space comes back before the end, every row reaches
// the file, and the run, which lost nothing, ends with 0. When it does not, the run ends with
// 3, the partial files hold whole rows only, and the message and the record say how many.
TEST(RunSafety, AResultFolderThatFillsUpLosesNoRowThatSpaceComesBackFor) {
    for (const bool spaceBack : {true, false}) {
        SCOPED_TRACE(spaceBack ? "space back during the scan" : "full to the end");
        const Stand stand("fulldisk");
        const SmallDisk disk(stand.Work() / "data", "512k");
        if (!disk.Mounted()) {
            GTEST_SKIP() << "no memory file system can be mounted here (mount needs root)";
        }
        const fs::path data = stand.Work() / "data";
        // Room for a few hundred rows of each file.
        WriteBytes(data / "filler", std::string(460 * 1024, 'f'));
        const pid_t pid = Start(stand, {"-dir", "data", "-codes", "0", "2047", "1", "-pulses", "3",
                                        "-files", "run_slot.txt"});
        ASSERT_GT(pid, 0);
        const fs::path errFile = stand.Root() / "stderr.txt";
        bool full = false;
        for (int i = 0; i < 1000 && !full; ++i) {
            full = Contains(ReadBytes(errFile), "No space left on device");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::size_t said = HeldRows(ReadBytes(errFile));
        if (spaceBack) {
            fs::remove(data / "filler");
        }
        const int status = Wait(pid);
        ASSERT_TRUE(full) << ReadBytes(errFile);
        EXPECT_GT(said, 0U);
        ASSERT_TRUE(WIFEXITED(status));
        const std::string err = e2e::ConsoleText(errFile);
        if (spaceBack) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << err;
            EXPECT_TRUE(Contains(err, " is written again: it holds all ")) << err;
            for (const char* name : {"1_1.txt", "1_2.txt"}) {
                EXPECT_EQ(ReadResultRows(data / name).size(), 2048U) << name;
                EXPECT_TRUE(FinishedPoints(data / name)) << name;
            }
            EXPECT_EQ(Names(data), (std::vector<std::string>{"1_1.txt", "1_2.txt"}));
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 3) << err;
            // Each file not written: the message's count is what its partial file holds.
            std::size_t checked = 0;
            for (const char* name : {"1_1.txt", "1_2.txt"}) {
                const fs::path partial = data / (std::string(name) + ".1.partial");
                if (!fs::exists(data / name)) {
                    const std::size_t rows = ReadResultRows(partial).size();
                    EXPECT_TRUE(FinishedPoints(partial));
                    EXPECT_EQ(ReadBytes(partial).back(), '\n');
                    EXPECT_TRUE(Contains(err, "pelorin: cannot write data/" + std::string(name) +
                                                  ": No space left on device; " +
                                                  std::to_string(rows) +
                                                  " of its 2048 rows are in data/" + name +
                                                  ".1.partial, the other " +
                                                  std::to_string(2048 - rows) + " are lost\n"))
                        << err;
                    if (RunRecordKept()) {
                        EXPECT_TRUE(Contains(
                            ReadBytes(stand.Work() / "pelorin-runs.jsonl"),
                            "\"rows\":" + std::to_string(rows) +
                                ",\"bytes\":0,\"written\":false,\"partial\":\"data/" + name +
                                ".1.partial\",\"rows_lost\":" + std::to_string(2048 - rows)));
                    }
                    ++checked;
                }
            }
            EXPECT_GT(checked, 0U);
        }
    }
}

#endif

}  // namespace
