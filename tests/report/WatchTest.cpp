// The watcher as the stand's online monitor: it follows every run of a condition file from
// the state file the run keeps, shows a running run with how far it is and never with a
// pass, writes and keeps each run's final page with how the run ended, and, given file
// names, follows only the run that writes them and ends or says why when that run is gone.
// The watcher runs in this process with short looks (its timing is the tests' to set); the
// runs are the built program against the simulated stand, held to a pulse rate so that a
// scan lasts as long on any machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ProgramStand.h"
#include "report/ReportBench.h"
#include "report/cli/ReportRun.h"
#include "report/cli/Watch.h"
#include "report/page/RunPage.h"
#include "run_control/RunState.h"
#include "support/Browser.h"
#include "support/TestFiles.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#if defined(PELORIN_WITH_RECORD)

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::WriteBytes;

// A text the watcher's thread writes and the test reads while it runs.
class SharedText : public std::streambuf {
  public:
    std::string Text() {
        const std::lock_guard<std::mutex> hold(guard);
        return text;
    }

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const std::lock_guard<std::mutex> hold(guard);
            text += static_cast<char>(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::lock_guard<std::mutex> hold(guard);
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }

  private:
    std::mutex guard;
    std::string text;
};

// The watcher of the report, started in a thread of its own with looks every tenth of a
// second and the patience given; Stop() is the operator's Ctrl-C.
class Watcher {
  public:
    Watcher(const std::vector<std::string>& arguments, std::chrono::milliseconds patience,
            std::chrono::milliseconds look = std::chrono::milliseconds(100)) {
        std::string reason;
        const bool parsed = report::ParseReportOptions(arguments, options, reason);
        EXPECT_TRUE(parsed) << reason;
        report::WatchTiming timing;
        timing.look = look;
        timing.patience = patience;
        thread = std::thread([this, timing] {
            status = report::WatchScan(options, err, timing, [this] { return stop.load(); });
            done = true;
        });
    }
    ~Watcher() { Stop(); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    int Stop() {
        stop = true;
        if (thread.joinable()) {
            thread.join();
        }
        return status;
    }
    // Waits until the watch has ended by itself, at most limit; its status, or -1.
    int Ended(std::chrono::seconds limit) {
        const auto until = Clock::now() + limit;
        while (!done && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done ? Stop() : -1;
    }
    bool Done() const { return done; }
    std::string Said() { return said.Text(); }

  private:
    report::ReportOptions options;
    SharedText said;
    std::ostream err{&said};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    int status = -1;
    std::thread thread;
};

// Waits until test() holds, at most limit; whether it did.
bool Until(const std::function<bool()>& test,
           std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (test()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return test();
}

class Stand : public report_bench::Bench {
  public:
    Stand() : report_bench::Bench("watch") {}

    std::string At(const std::string& name) const { return (Work() / name).string(); }
    std::string Page(const std::string& name = "live.html") const {
        return ReadBytes(Work() / name);
    }
    std::string State() const { return ReadBytes(Work() / "Condition.ini.state.json"); }

    // Runs the program in work/ at rate pulses a second (0: as fast as it goes), waiting for
    // it; its exit status.
    int RunPaced(const std::string& tag, const std::string& args, int rate) const {
#if defined(_WIN32)
        const std::string command = "cd /d " + e2e::Quoted(Work()) +
                                    " && set \"PELORIN_SIM=pulse_rate=" + std::to_string(rate) +
                                    "\" && " + e2e::Quoted(e2e::Executable()) + " " + args + " > " +
                                    e2e::Quoted(Root() / (tag + "-out.txt")) + " 2> " +
                                    e2e::Quoted(Root() / (tag + "-err.txt")) + " < NUL";
        return std::system(command.c_str());
#else
        const std::string command = "cd " + e2e::Quoted(Work()) +
                                    " && PELORIN_SIM=pulse_rate=" + std::to_string(rate) + " " +
                                    e2e::Quoted(e2e::Executable()) + " " + args + " > " +
                                    e2e::Quoted(Root() / (tag + "-out.txt")) + " 2> " +
                                    e2e::Quoted(Root() / (tag + "-err.txt")) + " < /dev/null";
        const int result = std::system(command.c_str());
        return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
#endif
    }

#if !defined(_WIN32)
    // Starts the program in work/ at rate pulses a second; its process id.
    pid_t Start(const std::vector<std::string>& args, int rate) const {
        const std::string program = e2e::Executable().string();
        const std::string work = Work().string();
        const std::string err = (Root() / "started-err.txt").string();
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const std::string sim = "pulse_rate=" + std::to_string(rate);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("PELORIN_SIM", sim.c_str(), 1);
            if (chdir(work.c_str()) != 0) {
                _exit(126);
            }
            for (const int stopSignal : {SIGINT, SIGTERM, SIGHUP}) {
                signal(stopSignal, SIG_DFL);
            }
            const int in = open("/dev/null", O_RDONLY);
            const int out = open("/dev/null", O_WRONLY);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(e, 2);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }
#endif

    // The points the running run's state says it has done; -1 when no run runs.
    int PointsDone() const {
        RunStateRead state;
        std::string reason;
        if (!ParseRunState(State(), state, reason) || !state.running) {
            return -1;
        }
        return state.pointsDone;
    }
};

#if !defined(_WIN32)
int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}
#endif

// A count scan of 50 codes, 20 pulses each (and one unread per point): some 1,050 pulses,
// about two seconds at 500 a second.
const char* const kScan = "-codes 0 49 1 -pulses 20 -slot1 a.txt -slot2 b.txt";
constexpr int kRate = 500;

TEST(Watch, TheStandsWatcherShowsEachRunWhileItRunsThenItsFinalPageThenTheNext) {
    Stand stand;
    Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini")},
                    std::chrono::seconds(600));
    ASSERT_TRUE(Until([&] { return Contains(stand.Page(), "waiting for a run"); }));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string running = "Run " + std::to_string(run) + " is running: point ";
        std::vector<std::string> pages;
        std::thread scan([&] { EXPECT_EQ(stand.RunPaced("run", kScan, kRate), 0); });
        const bool seen = Until([&] {
            const std::string page = stand.Page();
            if (Contains(page, running)) {
                pages.push_back(page);
            }
            return !pages.empty() &&
                   fs::exists(stand.Work() / ("live-" + std::to_string(run) + ".html"));
        });
        scan.join();
        ASSERT_TRUE(seen) << watcher.Said();
        // While it ran: "point i of 50", reloading itself.
        EXPECT_TRUE(Contains(pages.back(), " of 50")) << pages.back().substr(0, 2000);
        EXPECT_TRUE(Contains(pages.back(), "http-equiv=\"refresh\""));
        // Its final page, kept, says how it ended and does not reload itself; the live page
        // shows it and waits for the next run.
        const std::string kept = stand.Page("live-" + std::to_string(run) + ".html");
        EXPECT_TRUE(
            Contains(kept, "Run " + std::to_string(run) + " completed 50 of 50 points (status 0)"));
        EXPECT_FALSE(Contains(kept, "http-equiv=\"refresh\""));
        EXPECT_TRUE(Until([&] { return Contains(stand.Page(), "Waiting for the next run"); }));
    }
    EXPECT_EQ(watcher.Stop(), report::kReportDone);
    const std::string said = watcher.Said();
    EXPECT_TRUE(Contains(said, "run 1 has begun")) << said;
    EXPECT_TRUE(Contains(said, "run 2 has begun")) << said;
    EXPECT_TRUE(Contains(said, "the watch has ended")) << said;
    // Nothing written beside the runs' files but the pages.
    EXPECT_EQ(test_files::Names(stand.Work()),
              test_files::AfterRun(
                  {"Condition.ini", "a.txt", "b.txt", "live-1.html", "live-2.html", "live.html"}));
}

// Runs that begin and end between two looks still get their final pages, from the record.
TEST(Watch, RunsThatCameAndWentBetweenTwoLooksGetTheirPagesToo) {
    Stand stand;
    Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini")},
                    std::chrono::seconds(600), std::chrono::milliseconds(1500));
    const char* const quick = "-codes 0 4 1 -pulses 10 -files run_slot.txt";
    ASSERT_EQ(stand.RunPaced("first", quick, 0), 0);
    ASSERT_TRUE(Until([&] { return fs::exists(stand.Work() / "live-1.html"); })) << watcher.Said();
    ASSERT_EQ(stand.RunPaced("second", quick, 0), 0);
    ASSERT_EQ(stand.RunPaced("third", quick, 0), 0);
    ASSERT_TRUE(Until([&] { return fs::exists(stand.Work() / "live-3.html"); })) << watcher.Said();
    EXPECT_TRUE(Contains(stand.Page("live-2.html"), "Run 2 completed 5 of 5 points (status 0)"))
        << watcher.Said();
    EXPECT_TRUE(Contains(stand.Page("live-3.html"), "Run 3 completed 5 of 5 points (status 0)"));
}

TEST(Watch, AWatcherOfAConditionFileNoRunUsesSaysSoAndKeepsWaiting) {
    Stand stand;
    Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini")},
                    std::chrono::milliseconds(500));
    EXPECT_TRUE(
        Until([&] { return Contains(watcher.Said(), "has begun for"); }, std::chrono::seconds(20)))
        << watcher.Said();
    EXPECT_TRUE(Contains(watcher.Said(),
                         "no run of " + stand.At("Condition.ini") + " has begun for 500 ms"))
        << watcher.Said();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(watcher.Done()) << "it keeps waiting";
    EXPECT_TRUE(Contains(stand.Page(), "No run of"));
    EXPECT_EQ(watcher.Stop(), report::kReportDone);
}

// A state file that is no state (edited by hand, cut short by a power cut) is said, once it
// stays so for two looks, and the watcher goes on looking.
TEST(Watch, AStateFileThatIsNoStateIsSaidAndTheWatchGoesOn) {
    Stand stand;
    WriteBytes(stand.Work() / "Condition.ini.state.json", "{\"state_format\": 1, \"sta");
    Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini")},
                    std::chrono::seconds(600));
    EXPECT_TRUE(Until([&] { return Contains(watcher.Said(), "it is no whole JSON object"); },
                      std::chrono::seconds(10)))
        << watcher.Said();
    EXPECT_FALSE(watcher.Done());
    // A run replaces it; the watcher follows that run.
    ASSERT_EQ(stand.RunPaced("run", "-codes 0 4 1 -pulses 10 -files run_slot.txt", 0), 0);
    EXPECT_TRUE(Until([&] { return fs::exists(stand.Work() / "live-1.html"); })) << watcher.Said();
    EXPECT_EQ(watcher.Stop(), report::kReportDone);
}

// Given the file names, the watcher waits for the run that writes them: the final files of
// an earlier run under those names do not end it.
TEST(Watch, TheFileNameWatchFollowsTheRunThatWritesTheFilesNotAnEarlierOnes) {
    Stand stand;
    ASSERT_EQ(stand.RunPaced("first", kScan, 0), 0);
    Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini"),
                     stand.At("a.txt"), stand.At("b.txt")},
                    std::chrono::seconds(600));
    EXPECT_TRUE(Until([&] { return Contains(watcher.Said(), "the last run that wrote"); },
                      std::chrono::seconds(20)))
        << watcher.Said();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(watcher.Done()) << "it ended on run 1's files: " << watcher.Said();
    ASSERT_EQ(stand.RunPaced("second", kScan, kRate), 0);
    EXPECT_EQ(watcher.Ended(std::chrono::seconds(30)), report::kReportDone) << watcher.Said();
    EXPECT_TRUE(Contains(watcher.Said(), "run 2 writes")) << watcher.Said();
    const std::string page = stand.Page();
    EXPECT_TRUE(Contains(page, "Run 2 completed 50 of 50 points")) << page.substr(0, 3000);
    EXPECT_FALSE(Contains(page, "http-equiv=\"refresh\""));
}

#if !defined(_WIN32)

TEST(Watch, AStoppedRunsFinalPageSaysStoppedAndHowFar) {
    Stand stand;
    Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini")},
                    std::chrono::seconds(600));
    const pid_t run =
        stand.Start({"-codes", "0", "199", "1", "-pulses", "20", "-files", "run_slot.txt"}, kRate);
    ASSERT_TRUE(Until([&] { return stand.PointsDone() >= 3; }));
    kill(run, SIGTERM);
    const int status = Wait(run);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 130);
    RunStateRead ended;
    std::string reason;
    ASSERT_TRUE(ParseRunState(stand.State(), ended, reason)) << reason;
    ASSERT_TRUE(Until([&] { return fs::exists(stand.Work() / "live-1.html"); })) << watcher.Said();
    const std::string kept = stand.Page("live-1.html");
    EXPECT_TRUE(Contains(kept, "Run 1 was stopped after " + std::to_string(ended.pointsDone) +
                                   " of 200 points (status 130: stopped by the operator)"))
        << kept.substr(0, 3000);
    EXPECT_TRUE(Until([&] { return Contains(watcher.Said(), "run 1 was stopped after"); }))
        << watcher.Said();
}

TEST(Watch, AKilledRunIsNotTakenForRunningOnceTheNextRunBegins) {
    Stand stand;
    Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini")},
                    std::chrono::seconds(600));
    const pid_t run =
        stand.Start({"-codes", "0", "199", "1", "-pulses", "20", "-files", "run_slot.txt"}, kRate);
    ASSERT_TRUE(Until([&] { return stand.PointsDone() >= 3; }));
    ASSERT_TRUE(Until([&] { return Contains(stand.Page(), "Run 1 is running"); }));
    kill(run, SIGKILL);
    Wait(run);
    // A kill says nothing; the watcher finds the run gone.
    ASSERT_TRUE(Until([&] { return fs::exists(stand.Work() / "live-1.html"); })) << watcher.Said();
    EXPECT_TRUE(Contains(stand.Page("live-1.html"), "Run 1 is gone without saying how it ended"));
    ASSERT_EQ(stand.RunPaced("next", "-codes 0 9 1 -pulses 20 -files run_slot.txt", 0), 0);
    ASSERT_TRUE(Until([&] { return fs::exists(stand.Work() / "live-2.html"); })) << watcher.Said();
    EXPECT_TRUE(Contains(stand.Page("live-2.html"), "Run 2 completed 10 of 10 points"));
    EXPECT_TRUE(Until([&] { return Contains(stand.Page(), "Run 2 completed"); }));
    EXPECT_FALSE(Contains(stand.Page(), "Run 1 is running"));
    // Run 1's partial files stay as the kill left them, untouched by the watcher.
    EXPECT_TRUE(fs::exists(stand.Work() / "1_1.txt.1.partial"));
}

// The page of a running scan judged against criteria, in a real browser: how far it is, the
// time left and the verdict so far, never a pass.
TEST(Watch, ARunningScansPageInTheBrowserSaysHowFarAndNeverShowsAPass) {
    const std::optional<fs::path> chromium = browser::Find();
    if (!chromium) {
        if (browser::Required()) {
            FAIL() << "no headless Chromium on the PATH";
        }
        GTEST_SKIP() << "no headless Chromium on the PATH";
    }
    Stand stand;
    fs::copy_file(fs::path(PELORIN_CRITERIA_EXAMPLE), stand.Work() / "criteria.ini");
    Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini"),
                     "-criteria", stand.At("criteria.ini")},
                    std::chrono::seconds(600));
    const pid_t run =
        stand.Start({"-codes", "0", "199", "1", "-pulses", "20", "-files", "run_slot.txt"}, kRate);
    std::string page;
    const bool seen = Until([&] {
        page = stand.Page();
        const std::size_t status = page.find("Run 1 is running: point ");
        return status != std::string::npos &&
               page.substr(status, page.find("</p>", status) - status).find(" left.") !=
                   std::string::npos &&
               Contains(page, "So far");
    });
    kill(run, SIGTERM);
    Wait(run);
    ASSERT_TRUE(seen) << page.substr(0, 3000) << watcher.Said();
    const fs::path mid = stand.Root() / "mid.html";
    WriteBytes(mid, page);
    const browser::Rendered rendered = browser::DumpDom(*chromium, mid, stand.Root());
    ASSERT_TRUE(rendered.ran);
    const std::string& dom = rendered.dom;
    const std::size_t status = dom.find("id=\"status\">Run 1 is running: point ");
    ASSERT_NE(status, std::string::npos) << dom.substr(0, 3000);
    const std::string line = dom.substr(status, dom.find("</p>", status) - status);
    EXPECT_TRUE(Contains(line, " of 200")) << line;
    EXPECT_TRUE(Contains(line, " left.")) << line;
    EXPECT_TRUE(Contains(dom, "class=\"verdict provisional\" id=\"verdict\">So far, at point "));
    EXPECT_FALSE(Contains(dom, "verdict pass"));
    EXPECT_FALSE(Contains(dom, "PASS"));
    EXPECT_FALSE(Contains(dom, ": pass"));
    EXPECT_EQ(dom.find("verdict fail"), std::string::npos);
    // Nor do the channels' cells or the pictures' notes: a channel is "so far within".
    EXPECT_FALSE(Contains(dom, ">pass</td>"));
    EXPECT_TRUE(Contains(dom, ">so far within</td>"));
    EXPECT_FALSE(Contains(page, "chip passes"));
}

// Given file names, the watcher ends, or says why it cannot, within a few seconds: over a
// partial file a killed run left, over the run it follows killed, over partial files
// removed while the run runs.
TEST(Watch, TheFileNameWatchEndsOrSaysWhyWhenItsRunIsNotThere) {
    const std::vector<std::string> scan = {"-codes", "0",      "199",   "1",      "-pulses",
                                           "20",     "-slot1", "a.txt", "-slot2", "b.txt"};
    {
        SCOPED_TRACE("a stale partial file");
        Stand stand;
        WriteBytes(stand.Work() / "a.txt.3.partial", std::string("0\t") + "1\t" + "\r\n");
        Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini"),
                         stand.At("a.txt"), stand.At("b.txt")},
                        std::chrono::seconds(2));
        EXPECT_TRUE(Until([&] { return Contains(watcher.Said(), "no running run writes"); },
                          std::chrono::seconds(5)))
            << watcher.Said();
        EXPECT_TRUE(Until([&] { return Contains(watcher.Said(), "still waiting"); },
                          std::chrono::seconds(10)))
            << watcher.Said();
        EXPECT_FALSE(watcher.Done());
        EXPECT_EQ(watcher.Stop(), 130);
    }
    {
        SCOPED_TRACE("the run killed");
        Stand stand;
        Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini"),
                         stand.At("a.txt"), stand.At("b.txt")},
                        std::chrono::seconds(600));
        const pid_t run = stand.Start(scan, kRate);
        ASSERT_TRUE(Until([&] { return Contains(watcher.Said(), "run 1 writes"); }));
        ASSERT_TRUE(Until([&] { return stand.PointsDone() >= 3; }));
        kill(run, SIGKILL);
        Wait(run);
        EXPECT_EQ(watcher.Ended(std::chrono::seconds(5)), report::kReportRunIncomplete)
            << watcher.Said();
        EXPECT_TRUE(Contains(watcher.Said(), "run 1 is gone without saying how it ended"));
        EXPECT_TRUE(Contains(stand.Page(), "The page shows the rows of its partial files"));
        EXPECT_TRUE(Contains(stand.Page(), "<section>"));
    }
    {
        SCOPED_TRACE("the partial files removed");
        Stand stand;
        Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini"),
                         stand.At("a.txt"), stand.At("b.txt")},
                        std::chrono::seconds(600));
        const pid_t run = stand.Start(scan, kRate);
        ASSERT_TRUE(Until([&] { return Contains(watcher.Said(), "run 1 writes"); }));
        fs::remove(stand.Work() / "a.txt.1.partial");
        fs::remove(stand.Work() / "b.txt.1.partial");
        EXPECT_TRUE(Until([&] { return Contains(watcher.Said(), "removed while the run runs"); },
                          std::chrono::seconds(5)))
            << watcher.Said();
        kill(run, SIGTERM);
        Wait(run);
        EXPECT_EQ(watcher.Ended(std::chrono::seconds(5)), report::kReportRunIncomplete)
            << watcher.Said();
        EXPECT_TRUE(Contains(stand.Page(), "a.txt was not written"))
            << stand.Page().substr(0, 3000);
    }
}

#endif

// What the page says of a run, from its state: how far, the time left, how it ended.
TEST(Watch, ThePageSaysHowFarTheRunIsAndHowItEnded) {
    RunStateRead state;
    state.run = 5;
    state.running = true;
    state.pulses = 100;
    EXPECT_EQ(report::HowFar(state), "before its first point");
    EXPECT_EQ(report::TimeLeft(state), "");
    state.points = 2048;
    state.pointsDone = 410;
    state.scanSeconds = 41;
    EXPECT_EQ(report::HowFar(state), "point 410 of 2048");
    EXPECT_EQ(report::TimeLeft(state), "about 2 min 44 s left");
    state.points = 1;
    state.pointsDone = 0;
    state.pulsesDone = 25;
    state.scanSeconds = 10;
    EXPECT_EQ(report::HowFar(state), "point 0 of 1, 25 of 100 pulses into the next");
    EXPECT_EQ(report::TimeLeft(state), "about 30 s left");
    state.points = 0;  // a scan without an end of its own
    EXPECT_EQ(report::TimeLeft(state), "");

    state.running = false;
    state.points = 2048;
    state.pointsDone = 1054;
    const struct {
        int status;
        bool stopped;
        const char* reason;
        bool gone;
        const char* says;
    } cases[] = {
        {130, true, "stopped by the operator", false,
         "run 5 was stopped after 1054 of 2048 points (status 130: stopped by the operator)"},
        {4, false, "the stand did not answer as it should", false,
         "run 5 ended with a stand fault after 1054 of 2048 points (status 4: the stand did not "
         "answer as it should)"},
        {3, false, "a result file, the condition file or standard output could not be written",
         false,
         "run 5 ended after 1054 of 2048 points (status 3: a result file, the condition file or "
         "standard output could not be written)"},
        {0, false, "", true,
         "run 5 is gone without saying how it ended (killed, or its computer stopped), after "
         "1054 of 2048 points as its last count said"},
    };
    for (const auto& c : cases) {
        state.status = c.status;
        state.stopped = c.stopped;
        state.reason = c.reason;
        EXPECT_EQ(report::HowItEnded(state, c.gone), c.says);
    }
    state.status = 0;
    state.stopped = false;
    state.pointsDone = 2048;
    EXPECT_EQ(report::HowItEnded(state, false), "run 5 completed 2048 of 2048 points (status 0)");
    EXPECT_EQ(report::Duration(0.4), "less than a second");
    EXPECT_EQ(report::Duration(3600), "1 h");
    EXPECT_EQ(report::Duration(7530), "2 h 5 min");
}

#if defined(PELORIN_PLAN_FILE)
// A test plan's step: the page shows the plan's steps, done, running and to come, and each
// chip's verdict so far over the steps done.
TEST(Watch, APlansStepShowsThePlansStepsAndTheChipsSoFar) {
    Stand stand;
    WriteBytes(stand.Work() / "watched.ini",
               "[plan]\nname = watched plan\nfiles = run_slot_chip.txt\npage = plan_run_chip.html\n"
               "[step first]\nmeasurement = CountVsDac\ncodes = 0 15 1\npulses = 100\n"
               "[step second]\nmeasurement = CountVsDac\ncodes = 0 15 1\npulses = 200\n"
               "[step third]\nmeasurement = CountVsDac\ncodes = 0 15 1\npulses = 100\n"
               "[CountVsDac]\ndead_channels_max = 0\n");
    Watcher watcher({"-watch", stand.At("live.html"), "-ini", stand.At("Condition.ini"),
                     "-criteria", std::string(PELORIN_CRITERIA_EXAMPLE)},
                    std::chrono::seconds(600));
    ASSERT_TRUE(Until([&] { return Contains(stand.Page(), "waiting for a run"); }));
    const fs::path plan = (fs::path(PELORIN_TEST_EXE_DIR) / PELORIN_PLAN_FILE).make_preferred();
    std::thread steps([&] {
#if defined(_WIN32)
        const std::string command = "cd /d " + e2e::Quoted(stand.Work()) +
                                    " && set \"PELORIN_SIM=pulse_rate=1000\" && " +
                                    e2e::Quoted(plan) + " watched.ini -chips 101 102 > " +
                                    e2e::Quoted(stand.Root() / "plan-out.txt") + " 2>&1 < NUL";
#else
        const std::string command =
            "cd " + e2e::Quoted(stand.Work()) + " && PELORIN_SIM=pulse_rate=1000 " +
            e2e::Quoted(plan) + " watched.ini -chips 101 102 > " +
            e2e::Quoted(stand.Root() / "plan-out.txt") + " 2>&1 < /dev/null";
#endif
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(stand.Root() / "plan-out.txt");
    });
    std::string page;
    const bool seen = Until([&] {
        page = stand.Page();
        return Contains(page, "Run 2 is running") &&
               Contains(page, "<td class=\"text\">running: point ");
    });
    steps.join();
    ASSERT_TRUE(seen) << page.substr(0, 3000) << watcher.Said();
    EXPECT_TRUE(Contains(page, "Test plan &quot;watched plan&quot; (")) << page.substr(0, 4000);
    EXPECT_TRUE(Contains(page, "): 1 of 3 steps done</h3>"));
    // The plan's table: step, measurement, run, state (text cells are of class "text").
    const auto row = [](const std::string& step, const std::string& run, const std::string& state) {
        return "<td class=\"text\">" + step + "</td><td class=\"text\">CountVsDac</td>" +
               (run.empty() ? std::string("<td class=\"text\"></td>") : "<td>" + run + "</td>") +
               "<td class=\"text\">" + state;
    };
    EXPECT_TRUE(
        Contains(page, row("first", "1", "done: run 1 completed 16 of 16 points (status 0)")));
    EXPECT_TRUE(Contains(page, row("second", "2", "running: point ")));
    EXPECT_TRUE(Contains(page, row("third", "", "to come, about ")));
    EXPECT_TRUE(Contains(page,
                         "chip 101 (slot 1), steps done so far</th><td>no failure in the 1 "
                         "file of the steps done (no verdict before the plan has ended)"));
    EXPECT_FALSE(Contains(page, "PASS"));
    EXPECT_TRUE(Until([&] { return fs::exists(stand.Work() / "live-3.html"); })) << watcher.Said();
}
#endif

TEST(Watch, KeptPagesAreNamedAfterThePageAndTheRun) {
    EXPECT_EQ(report::KeptPageName("live.html", 5), "live-5.html");
    EXPECT_EQ(fs::path(report::KeptPageName((fs::path("pages") / "live.htm").string(), 12)),
              fs::path("pages") / "live-12.htm");
    EXPECT_EQ(report::KeptPageName("live", 3), "live-3");
}

#endif

}  // namespace
