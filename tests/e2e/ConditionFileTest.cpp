// The run numbering through the built program, under the faults a stand meets: two runs
// started together on one condition file, runs killed at any moment, a condition file as a
// Windows editor saves it or as it is typed, shared through a group, behind a symbolic
// link, a name in the way of the temporary file, something that is no file, a file far
// too large, an edit made while a scan runs, and arguments that are not what they seem.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ProgramStand.h"
#include "ini/CIniFile.h"
#include "platform/SmallFile.h"
#include "support/Permissions.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <random>
#else
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using e2e::Started;
using test_files::Contains;
using test_files::Names;
using test_files::ReadBytes;
using test_files::TempDir;
using test_files::WriteBytes;

const char* const kSection = "Current_Measurements_Parameters";

// The run number a run printed in its summary line, or -1.
int PrintedRun(const std::string& out) {
    std::smatch match;
    static const std::regex line(", Run = (-?[0-9]+),");
    return std::regex_search(out, match, line) ? std::stoi(match[1]) : -1;
}

int RunNumberIn(const fs::path& file) {
    CIniFile store;
    if (store.Open(file.string().c_str()) != 1) {
        return -1;
    }
    return store.ReadInteger(kSection, "Run_Number", -1);
}

// Whether the folder holds the condition file's lock or temporary file.
bool Leftovers(const fs::path& folder) {
    for (const std::string& name : Names(folder)) {
        if (name.find(".lock") != std::string::npos || name.find(".saving") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Waits until the file exists; false after the time given.
bool WaitFor(const fs::path& file, std::chrono::seconds most) {
    const auto until = std::chrono::steady_clock::now() + most;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A scan long enough that a second run starts while the first measures.
const std::string kLongScan = "-codes 0 15 1 -pulses 40000 -files run_slot.txt";

// A second run started while a first one measures on the same condition file, and whether
// the first still held the file when the second had ended: on a loaded machine (or under
// wine) starting a program can take longer than the first run's whole scan.
struct RunsOnOneFile {
    Started first{};
    Started second{};
    bool locked = false;
    bool overlapped = false;
    std::chrono::steady_clock::duration took{};
};

RunsOnOneFile SecondRunDuringFirst(const e2e::Stand& folder, const std::string& scan) {
    RunsOnOneFile runs;
    // The first run holds the condition file from before it reads it to its last save; its
    // partial file is made once it holds it and has counted its run, and is there while it
    // measures. (The lock file alone does not show that: it exists a moment before the lock
    // is taken, and a second run started in that moment would take the lock first.)
    const fs::path partial = folder.Work() / "1_1.txt.1.partial";
    std::thread measuring([&] { runs.first = folder.RunAs("first", scan); });
    runs.locked = WaitFor(partial, std::chrono::seconds(60));
    const auto before = std::chrono::steady_clock::now();
    runs.second = folder.RunAs("second", scan);
    runs.took = std::chrono::steady_clock::now() - before;
    runs.overlapped = runs.locked && fs::exists(partial);
    measuring.join();
    return runs;
}

TEST(ConditionFile, ASecondRunOnTheSameFileIsRefusedAtOnce) {
    // Longer first scans until the second run has ended while the first still measured.
    const int pulseCounts[] = {40000, 160000, 640000};
    for (const int pulses : pulseCounts) {
        const e2e::Stand folder("cond-lock-" + std::to_string(pulses));
        const std::string scan =
            "-codes 0 15 1 -pulses " + std::to_string(pulses) + " -files run_slot.txt";
        const RunsOnOneFile runs = SecondRunDuringFirst(folder, scan);
        ASSERT_TRUE(runs.locked) << runs.first.err;
        if (!runs.overlapped && pulses != pulseCounts[2]) {
            continue;
        }
        ASSERT_TRUE(runs.overlapped) << "the first run never outlasted the second";

        EXPECT_EQ(runs.second.status, 2) << runs.second.err;
        EXPECT_TRUE(Contains(runs.second.err,
                             "pelorin: another run is measuring with the condition "
                             "file Condition.ini"));
        EXPECT_EQ(PrintedRun(runs.second.out), -1) << "a refused run prints no summary";
        EXPECT_LT(runs.took, std::chrono::seconds(20)) << "the second run waited for the first";
        EXPECT_EQ(runs.first.status, 0) << runs.first.err;
        EXPECT_EQ(PrintedRun(runs.first.out), 1);
        EXPECT_EQ(RunNumberIn(folder.Work() / "Condition.ini"), 1);
        EXPECT_TRUE(fs::exists(folder.Work() / "1_1.txt"));
        EXPECT_FALSE(fs::exists(folder.Work() / "2_1.txt"));
        EXPECT_FALSE(Leftovers(folder.Work()));
        return;
    }
}

TEST(ConditionFile, RunsStartedTogetherNeverShareARunNumber) {
    const e2e::Stand folder("cond-together");
    // Each run's console files have names of their own, so that no text of an earlier run
    // is ever taken for a later one's.
    const std::string scan = "-codes 0 3 1 -pulses 3000 -files run_slot.txt";
    std::set<int> used;
    int completed = 0;
    for (int round = 0; round < 8; ++round) {
        Started runs[2];
        std::thread a([&] { runs[0] = folder.RunAs("a" + std::to_string(round), scan); });
        std::thread b([&] { runs[1] = folder.RunAs("b" + std::to_string(round), scan); });
        a.join();
        b.join();
        int measured = 0;
        for (const Started& run : runs) {
            // Either a run measures under a number of its own, or it is refused at once.
            if (run.status == 0) {
                ++measured;
                const int number = PrintedRun(run.out);
                EXPECT_GT(number, 0) << run.out << run.err;
                EXPECT_TRUE(used.insert(number).second) << "run " << number << " used twice";
            } else {
                EXPECT_EQ(run.status, 2) << run.err;
                EXPECT_TRUE(Contains(run.err, "another run is measuring"));
            }
        }
        EXPECT_GE(measured, 1) << "round " << round;
        completed += measured;
    }
    EXPECT_EQ(RunNumberIn(folder.Work() / "Condition.ini"), completed);
    for (int number : used) {
        EXPECT_TRUE(fs::exists(folder.Work() / (std::to_string(number) + "_1.txt"))) << number;
    }
    EXPECT_FALSE(Leftovers(folder.Work()));
}

#if !defined(_WIN32)
// Starts the program in the folder with its console to /dev/null; the process id.
pid_t Start(const fs::path& work, const std::vector<std::string>& args) {
    std::vector<std::string> all = {e2e::Executable().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& each : all) {
        argv.push_back(each.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(work.c_str()) == 0) {
            ::execv(argv[0], argv.data());
        }
        ::_exit(127);
    }
    return child;
}

TEST(ConditionFile, RunsKilledAtAnyMomentNeverReuseANumberNorLeaveAHalfFile) {
    const e2e::Stand folder("cond-kill");
    const fs::path file = folder.Work() / "Condition.ini";
    // A condition file as the stand keeps it, with lines of its own that must survive.
    const std::string start =
        "; stand B\r\n[Current_Measurements_Parameters]\r\nChip_1_Number=7\r\n"
        "Run_Number=100\r\n";
    WriteBytes(file, start);
    std::mt19937 random(20261220);
    int last = 100;
    for (int round = 0; round < 25; ++round) {
        const pid_t child = Start(
            folder.Work(), {"-codes", "0", "3", "1", "-pulses", "20000", "-files", "run_slot.txt"});
        ASSERT_GT(child, 0);
        // Anywhere from before the file is read to after the last save.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 250000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        // Always the old or the new whole file: it reads, with every line of its own.
        const std::string bytes = ReadBytes(file);
        ASSERT_EQ(bytes.compare(0, 11, "; stand B\r\n"), 0) << bytes;
        ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << bytes;
        EXPECT_TRUE(Contains(bytes, "\r\nChip_1_Number=7\r\n"));
        const int now = RunNumberIn(file);
        // A run counts itself once, before it measures: one up, or not at all.
        ASSERT_TRUE(now == last || now == last + 1) << last << " then " << now;
        last = now;
    }
    // The next run takes the next number, clears what the killed runs left, and a file of
    // an earlier number is never written again.
    const Started next = folder.Run("-codes 0 3 1 -pulses 20 -files run_slot.txt");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(PrintedRun(next.out), last + 1);
    EXPECT_EQ(RunNumberIn(file), last + 1);
    EXPECT_FALSE(Leftovers(folder.Work()));
    // Only a run that ended leaves result files under their final names: one per number.
    EXPECT_TRUE(fs::exists(folder.Work() / (std::to_string(last + 1) + "_1.txt")));
    for (const std::string& name : Names(folder.Work())) {
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "_1.txt") == 0) {
            const int number = std::stoi(name);
            EXPECT_TRUE(number > 100 && number <= last + 1) << name;
        }
    }
}
#else
TEST(ConditionFile, TheLockOfARunThatIsEndedByForceIsLetGo) {
    const e2e::Stand folder("cond-terminate");
    const fs::path file = folder.Work() / "Condition.ini";
    WriteBytes(file, "[Current_Measurements_Parameters]\r\nRun_Number=100\r\n");
    std::string command = e2e::Quoted(e2e::Executable()) + " " + kLongScan;
    const std::string work = folder.Work().string();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_NE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, work.c_str(), &startup, &process),
              0);
    const bool locked = WaitFor(folder.Work() / "Condition.ini.lock", std::chrono::seconds(60));
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(locked);
    // The system closed the killed run's lock file, and with it the lock.
    const int counted = RunNumberIn(file);
    EXPECT_TRUE(counted == 100 || counted == 101) << counted;
    const Started next = folder.Run("-codes 0 1 1 -pulses 5 -files run_slot.txt");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(PrintedRun(next.out), counted + 1);
    EXPECT_FALSE(Leftovers(folder.Work()));
}
#endif

TEST(ConditionFile, AsAWindowsEditorSavesItAndAsItIsTyped) {
    const e2e::Stand folder("cond-typed");
    const fs::path file = folder.Work() / "Condition.ini";
    WriteBytes(file,
               "\xEF\xBB\xBF[Current_Measurements_Parameters]\r\n"
               "Run_Number = 41 ; last run\r\n"
               "  Chip_1_Number\t= 17\r\n"
               "[Dirrectory_and_File_Templates]\r\n"
               "Raw_Del_Directory = data \r\n");
    fs::create_directory(folder.Work() / "data");
    const Started run = folder.Run("-codes 0 1 1 -pulses 10 -files run_chip.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "Configurational IniFile \"Condition.ini\" was OPENED"));
    EXPECT_TRUE(Contains(run.out, ", Run = 42, ")) << run.out;
    EXPECT_TRUE(Contains(run.out, ", Chip 1 = 17, ")) << run.out;
    EXPECT_TRUE(fs::exists(folder.Work() / "data" / "42_17.txt"));
    EXPECT_EQ(ReadBytes(file),
              "\xEF\xBB\xBF[Current_Measurements_Parameters]\r\n"
              "Test_Done=0\r\n"
              "Measurement_Done=1\r\n"
              "Run_Number = 42; last run\r\n"
              "  Chip_1_Number\t= 17\r\n"
              "[Dirrectory_and_File_Templates]\r\n"
              "Raw_Del_Directory = data \r\n");
}

// A condition file that the reading rules read otherwise than it was meant: the run goes on
// as before, with the numbering the rules give, and says what it read.
TEST(ConditionFile, WhatIsReadOtherwiseThanMeantIsSaid) {
    const std::string p = "[Current_Measurements_Parameters]";
    const struct {
        const char* what;
        std::string file;
        int run;  // the run number the run takes
        std::string warnings;
    } cases[] = {
        {"a bracketed note on a key line",
         p + "\r\nChip_1_Number=101 [batch 7]\r\nRun_Number=7\r\n", 1,
         "pelorin: warning: Condition.ini line 2: \"Chip_1_Number=101 [batch 7]\" reads as a "
         "section header, not as a key (a line holding \"[\" and \"]\" before any \";\" is a "
         "header); the keys below it are not read\n"
         "pelorin: warning: Condition.ini: there is no Run_Number in "
         "[Current_Measurements_Parameters]; the numbering starts again at 1\n"},
        {"lone CR line ends", p + "\rChip_1_Number=101\rRun_Number=7\r", 8, ""},
        {"a Run_Number that is no number", p + "\r\nRun_Number=abc\r\n", 1,
         "pelorin: warning: Condition.ini: Run_Number \"abc\" is no number; the numbering "
         "starts again at 1\n"},
        {"no Run_Number", p + "\r\nChip_1_Number=101\r\n", 1,
         "pelorin: warning: Condition.ini: there is no Run_Number in "
         "[Current_Measurements_Parameters]; the numbering starts again at 1\n"},
        {"the run's section twice", p + "\r\nRun_Number=3\r\n" + p + "\r\nRun_Number=9\r\n", 4,
         "pelorin: warning: Condition.ini: [Current_Measurements_Parameters] appears 2 times "
         "(lines 1 and 3); only the first is read and written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const e2e::Stand folder("cond-misread");
        const fs::path file = folder.Work() / "Condition.ini";
        WriteBytes(file, c.file);
        const Started run = folder.Run("-codes 0 1 1 -pulses 5 -files run_slot.txt");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.warnings);
        EXPECT_EQ(PrintedRun(run.out), c.run);
        const std::string n = std::to_string(c.run);
        EXPECT_TRUE(fs::exists(folder.Work() / (n + "_1.txt")));
        // Saved line by line with CR LF, and counted where the run read it.
        const std::string saved = ReadBytes(file);
        EXPECT_EQ(std::regex_replace(saved, std::regex("\r\n"), "").find('\r'), std::string::npos)
            << saved;
        EXPECT_EQ(saved.find(p + "\r\nTest_Done=0\r\nMeasurement_Done=1\r\n"), 0U) << saved;
        EXPECT_TRUE(Contains(saved, "Run_Number=" + n + "\r\n"));
    }
}

TEST(ConditionFile, NoFileButAPlainFileOfAtMostOneMebibyteIsRead) {
    const e2e::Stand folder("cond-notfile");
    // Lines of blanks as a runaway script writes them: 2 MiB, of which the first one is the
    // run number.
    const std::string large =
        "[Current_Measurements_Parameters]\r\nRun_Number=5\r\n" + std::string(2 << 20, '\n');
    WriteBytes(folder.Work() / "Large.ini", large);
    fs::create_directory(folder.Work() / "Folder.ini");
    struct Case {
        std::string ini;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"Large.ini", "it holds 2097201 bytes; at most 1048576 are read"},
        {"Folder.ini", "it is a directory, not a file"},
    };
#if defined(_WIN32)
    cases.push_back({"NUL", "it is a device, not a file"});
#else
    cases.push_back({"/dev/zero", "it is a device, not a file"});
    ASSERT_EQ(::mkfifo((folder.Work() / "Fifo.ini").c_str(), 0600), 0);
    cases.push_back({"Fifo.ini", "it is a FIFO, not a file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        const auto before = std::chrono::steady_clock::now();
        const Started run = folder.Run("-ini " + c.ini + " -codes 0 1 1 -pulses 5 -slot1 a.txt");
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(Contains(run.err,
                             "pelorin: cannot read the condition file " + c.ini + ": " + c.reason));
        EXPECT_FALSE(fs::exists(folder.Work() / "a.txt"));
    }
    EXPECT_EQ(ReadBytes(folder.Work() / "Large.ini"), large);
    EXPECT_FALSE(Leftovers(folder.Work()));
}

// A condition file of the largest size read: a run whose save would make it larger (its
// LF line ends become CR LF) is refused before it measures and leaves it as it was; one
// whose save stays within the limit runs, and the next run reads what it saved.
TEST(ConditionFile, ASavedConditionFileCanAlwaysBeReadAgain) {
    const e2e::Stand folder("cond-mebibyte");
    const std::string head = "[Current_Measurements_Parameters]\r\nRun_Number=5\r\n";
    const std::size_t limit = std::size_t{1} << 20;
    const std::string lfFile =
        "[Current_Measurements_Parameters]\nRun_Number=5\n" + std::string(limit - 48, ';') + "\n";
    ASSERT_EQ(lfFile.size(), limit);
    WriteBytes(folder.Work() / "Condition.ini", lfFile);
    const Started refused = folder.Run("-codes 0 1 1 -pulses 5 -slot1 a.txt");
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Contains(refused.err,
                         "pelorin: cannot save the condition file Condition.ini: it "
                         "would hold 1048612 bytes; at most 1048576 are read\n"
                         "pelorin: the run is not counted and measures nothing\n"))
        << refused.err;
    EXPECT_EQ(ReadBytes(folder.Work() / "Condition.ini"), lfFile);
    EXPECT_FALSE(fs::exists(folder.Work() / "a.txt"));

    // CR LF already, and room for the flags the run adds: saved, and read by the next run.
    const std::string crlfFile = head + std::string(limit - head.size() - 80, ';') + "\r\n";
    WriteBytes(folder.Work() / "Condition.ini", crlfFile);
    for (const char* run : {"Run = 6,", "Run = 7,"}) {
        const Started ran = folder.Run("-codes 0 1 1 -pulses 5 -slot1 a.txt");
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_TRUE(Contains(ran.out, run));
        EXPECT_LE(fs::file_size(folder.Work() / "Condition.ini"), limit);
    }
}

TEST(ConditionFile, AnEditMadeWhileTheScanRunsIsKept) {
    const e2e::Stand folder("cond-edit");
    const fs::path file = folder.Work() / "Condition.ini";
    WriteBytes(file, "[Current_Measurements_Parameters]\r\nChip_1_Number=101\r\nRun_Number=7\r\n");
    Started run{};
    // A scan of seconds, so that a look four times a second finds it counted and measuring:
    // 16 points of 1,000 pulses, the generator held to 8,000 pulses a second: two seconds.
    const e2e::Stand::Settings paced("pulse_rate=8000");
    std::thread measuring(
        [&] { run = folder.RunAs("scan", "-codes 0 15 1 -pulses 1000 -files run_slot.txt"); });
    // Once the run has counted itself, the operator enters the next chip. The file is looked
    // at four times a second, as an editor would: on Windows a reader that holds the file
    // open makes its replacement wait, and one that opens it again and again under a slow
    // emulator can outlast the save's two seconds of retries.
    bool counted = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!counted && std::chrono::steady_clock::now() < until) {
        counted = Contains(ReadBytes(file), "Measurement_Done=0");
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const std::string edited =
        "[Current_Measurements_Parameters]\r\nMeasurement_Done=0\r\nTest_Done=0\r\n"
        "Chip_1_Number=102 ; next chip\r\nRun_Number=8\r\n; edited during run 8\r\n";
    if (counted) {
        WriteBytes(file, edited);
    }
    measuring.join();
    ASSERT_TRUE(counted) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PrintedRun(run.out), 8);
    EXPECT_EQ(ReadBytes(file),
              "[Current_Measurements_Parameters]\r\nMeasurement_Done=1\r\nTest_Done=0\r\n"
              "Chip_1_Number=102 ; next chip\r\nRun_Number=8\r\n; edited during run 8\r\n");
}

TEST(ConditionFile, ArgumentsThatAreNotWhatTheySeemAreSaid) {
    const e2e::Stand folder("cond-args");
    // "-slot1" in the place of -codes' step: the scan runs 0 to 2, a.txt is a stray word,
    // and no result file is named.
    const Started run = folder.Run("-codes 0 2 -slot1 a.txt -pulses 5");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err,
                         "pelorin: warning: -codes: \"-slot1\" stands where a value "
                         "goes and is used up unread"));
    EXPECT_TRUE(Contains(run.err, "pelorin: warning: the run names no result file"));
    EXPECT_TRUE(Contains(run.out, "Min = 0, Max = 2, Step = 1, Pulses = 5"));
    EXPECT_EQ(RunNumberIn(folder.Work() / "Condition.ini"), 1);
    EXPECT_FALSE(fs::exists(folder.Work() / "a.txt"));
    // A negative number is no value.
    const Started negative = folder.Run("-codes -5 3 1 -pulses 5 -slot1 n.txt");
    EXPECT_EQ(negative.status, 0) << negative.err;
    EXPECT_TRUE(Contains(negative.err, "pelorin: warning: -codes: \"-5\" stands where a value"));
    EXPECT_FALSE(Contains(negative.err, "names no result file"));
    EXPECT_TRUE(Contains(negative.out, "Min = 0, Max = 15, Step = 1"));
}

#if !defined(_WIN32)
TEST(ConditionFile, SavedAsWhatItWas) {
    const e2e::Stand folder("cond-kept");
    fs::create_directory(folder.Work() / "stand");
    const fs::path real = folder.Work() / "stand" / "B.ini";
    WriteBytes(real, "[Current_Measurements_Parameters]\r\nRun_Number=3\r\n");
    // Shared by the operators of a group, reached through a link.
    ASSERT_EQ(::chmod(real.c_str(), 0664), 0);
    fs::create_symlink("stand/B.ini", folder.Work() / "Condition.ini");
    // A link at the temporary file's name, left to lead where a save must never write.
    fs::create_symlink("../elsewhere.ini", platform::TemporaryNameFor(real.string()));
    const mode_t mask = ::umask(077);
    const Started run = folder.Run("-codes 0 1 1 -pulses 5 -slot1 a.txt");
    ::umask(mask);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(folder.Work() / "Condition.ini"));
    EXPECT_EQ(RunNumberIn(real), 4);
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0664U);
    EXPECT_FALSE(fs::exists(folder.Work() / "elsewhere.ini"));
    EXPECT_FALSE(Leftovers(folder.Work() / "stand"));
}

// A standard output that takes no byte of the run's lines: the descriptor the program gets
// as its standard output, or -1 when this system has no such sink.
struct OutputSink {
    const char* name;
    int (*open)();
};

const OutputSink kOutputSinks[] = {
    // A full disk.
    {"DevFull", [] { return fs::exists("/dev/full") ? ::open("/dev/full", O_WRONLY) : -1; }},
    // As after "pelorin ... | head -1": the reader has gone before the program writes.
    {"PipeNobodyReads",
     [] {
         int ends[2];
         if (::pipe(ends) != 0) {
             return -1;
         }
         ::close(ends[0]);
         return ends[1];
     }},
};

// The case's name where a test names its parameter, not the bytes of the object.
void PrintTo(const OutputSink& sink, std::ostream* out) {
    *out << sink.name;
}

class StandardOutputSink : public ::testing::TestWithParam<OutputSink> {};

TEST_P(StandardOutputSink, AStandardOutputThatCannotBeWrittenEndsTheRunWithStatus3) {
    const int sink = GetParam().open();
    if (sink < 0) {
        GTEST_SKIP() << "no such sink here";
    }
    const e2e::Stand folder(std::string("cond-stdout-") + GetParam().name);
    const std::string exe = e2e::Executable().string();
    const std::string work = folder.Work().string();
    const std::string err = (folder.Root() / "stdout.err").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A shell starts the program with SIGPIPE at its default, whatever the test runner has.
        std::signal(SIGPIPE, SIG_DFL);
        const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int input = ::open("/dev/null", O_RDONLY);
        if (errFile < 0 || input < 0 || ::dup2(sink, STDOUT_FILENO) < 0 ||
            ::dup2(errFile, STDERR_FILENO) < 0 || ::dup2(input, STDIN_FILENO) < 0 ||
            ::chdir(work.c_str()) != 0) {
            ::_exit(127);
        }
        ::execl(exe.c_str(), exe.c_str(), "-codes", "0", "1", "1", "-pulses", "5", "-slot1",
                "a.txt", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(sink);
    int result = 0;
    ASSERT_EQ(::waitpid(child, &result, 0), child);
    ASSERT_TRUE(WIFEXITED(result)) << "ended by signal " << WTERMSIG(result);
    EXPECT_EQ(WEXITSTATUS(result), 3);
    EXPECT_TRUE(Contains(ReadBytes(err), "pelorin: cannot write standard output: "));
    // The run record keeps what the run said, this message included.
    if (RunRecordKept()) {
        EXPECT_TRUE(Contains(ReadBytes(folder.Work() / kRunRecordName),
                             "\"pelorin: cannot write standard output: "));
    }
    // Measured, written and counted all the same: the file under its final name, the run
    // counted as measured.
    EXPECT_TRUE(fs::exists(folder.Work() / "a.txt"));
    EXPECT_EQ(RunNumberIn(folder.Work() / "Condition.ini"), 1);
    EXPECT_NE(ReadBytes(folder.Work() / "Condition.ini").find("Measurement_Done=1"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sinks, StandardOutputSink, ::testing::ValuesIn(kOutputSinks),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(ConditionFile, AFileOrFolderThatCannotBeWrittenRefusesTheRunUntouched) {
    PELORIN_SKIP_UNLESS_PERMISSIONS_HOLD();
    const e2e::Stand folder("cond-readonly");
    const std::string old = "[Current_Measurements_Parameters]\r\nRun_Number=9\r\n";
    const fs::path file = folder.Work() / "Condition.ini";
    WriteBytes(file, old);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    const Started readOnly = folder.Run("-codes 0 1 1 -pulses 5 -slot1 a.txt");
    EXPECT_EQ(readOnly.status, 2) << readOnly.err;
    EXPECT_TRUE(Contains(readOnly.err, "pelorin: cannot save the condition file Condition.ini"));
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_FALSE(fs::exists(folder.Work() / "a.txt"));
    EXPECT_FALSE(Leftovers(folder.Work()));

    // A folder this user may not write: not even the lock can be taken there.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(folder.Work(), fs::perms::owner_read | fs::perms::owner_exec);
    const Started locked = folder.Run("-codes 0 1 1 -pulses 5");
    fs::permissions(folder.Work(), fs::perms::owner_all);
    EXPECT_EQ(locked.status, 2) << locked.err;
    EXPECT_TRUE(Contains(locked.err, "pelorin: cannot lock the condition file Condition.ini: "));
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(Names(folder.Work()), std::vector<std::string>{"Condition.ini"});
}

}  // namespace
