// The program at a person's terminal (a pseudo-terminal, so POSIX systems only): the
// progress line of a scan, redrawn in place and gone at the end, not a byte of it when
// standard error is a file.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/ProgramStand.h"
#include "support/TerminalProcess.h"
#include "support/TerminalScreen.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using test_files::Contains;
using test_files::ReadBytes;
using test_files::ReadResultRows;
using test_files::ScreenLines;
using test_files::TempDir;
using test_files::TerminalProcess;

TerminalProcess::Setup At(const TempDir& dir, std::vector<std::string> args) {
    TerminalProcess::Setup setup;
    setup.program = e2e::Executable();
    setup.work = dir.Path();
    setup.args = std::move(args);
    return setup;
}

// The points of each drawing of the progress line, in the order drawn.
std::vector<int> DrawnPoints(const std::string& output, const std::string& measurement,
                             int points) {
    const std::regex drawing("\r" + measurement + " point ([0-9]+)/" + std::to_string(points) +
                             " ");
    std::vector<int> drawn;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), drawing);
         it != std::sregex_iterator(); ++it) {
        drawn.push_back(std::stoi((*it)[1]));
    }
    return drawn;
}

// A count scan of 101 points of 100 pulses, held by the simulated generator to 20,000 pulses
// a second: it lasts at least half a second, five redraw intervals, on any machine.
const std::vector<std::string> kCountScan = {"-codes",  "0",   "100",    "1",
                                             "-pulses", "100", "-files", "run_slot.txt"};
constexpr char kCountScanPace[] = "pulse_rate=20000";

TerminalProcess::Setup PacedCountScan(const TempDir& dir) {
    TerminalProcess::Setup setup = At(dir, kCountScan);
    setup.sim = kCountScanPace;
    return setup;
}

TEST(ProgressLine, ATerminalSeesTheScanProgressRedrawnInPlaceAndThenNothingOfIt) {
    TempDir dir("progress-tty");
    TerminalProcess program(PacedCountScan(dir));
    ASSERT_EQ(program.Finish(seconds(300)), 0) << program.Output();
    const std::string& output = program.Output();

    const std::vector<int> drawn = DrawnPoints(output, "CountVsDac", 101);
    ASSERT_GE(drawn.size(), 2u) << output;
    EXPECT_EQ(drawn.front(), 0);
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        EXPECT_LE(drawn[i - 1], drawn[i]) << "drawing " << i;
    }
    EXPECT_GT(drawn.back(), 0);

    // What stays on the screen is the run's own text; the line that held the progress
    // now holds the first "Files Saved" line.
    const std::vector<std::string> screen = ScreenLines(output);
    std::vector<std::string> shown;
    for (const std::string& line : screen) {
        EXPECT_EQ(line.find(" point "), std::string::npos) << line;
        if (line.rfind("pelorin: ", 0) != 0) {
            shown.push_back(line);
        }
    }
    const std::vector<std::string> tail(shown.end() - 5, shown.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"TDC = 21, LE32 = 23, Threshold = 23, Station = 23", "",
                                        "Files Saved : 1_1.txt , 1_2.txt", "               ,", ""}))
        << output;
    EXPECT_EQ(ReadResultRows(dir / "1_1.txt").size(), 101u);
}

TEST(ProgressLine, NotAByteOfItWhenStandardErrorIsAFile) {
    TempDir dir("progress-file");
    TempDir logs("progress-log");
    TerminalProcess::Setup setup = PacedCountScan(dir);
    setup.errorFile = logs / "stderr.txt";
    TerminalProcess program(setup);
    ASSERT_EQ(program.Finish(seconds(300)), 0) << program.Output();

    const std::string err = ReadBytes(logs / "stderr.txt");
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    EXPECT_EQ(err.find(" point "), std::string::npos) << err;
    // Standard output is the terminal here: it carries the run's lines and nothing else.
    EXPECT_EQ(program.Output().find(" point "), std::string::npos) << program.Output();
    EXPECT_TRUE(Contains(program.Output(), "\r\nFiles Saved : 1_1.txt , 1_2.txt\r\n"));
}

// A second Ctrl-C ends the program at once, in the middle of the scan, and leaves the
// terminal on a fresh line below the progress line, where the shell's prompt follows. The
// terminal's output is held (Ctrl-S) while the two arrive, so that the run cannot end of
// itself between them: after the first it stops the scan and waits to write to the terminal.
TEST(ProgressLine, ASecondCtrlCEndsTheProgramAtOnceOnAFreshLine) {
    TempDir dir("twice-tty");
    TerminalProcess program(
        At(dir, {"-codes", "0", "30000", "1", "-pulses", "500", "-files", "run_slot.txt"}));
    ASSERT_TRUE(program.WaitFor("CountVsDac point ", seconds(60))) << program.Output();
    ASSERT_TRUE(program.HoldOutput(seconds(60))) << program.Output();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Finish(std::chrono::milliseconds(300)), TerminalProcess::kRunning)
        << "the first Ctrl-C only asks the scan to stop";
    program.Signal(SIGINT);
    program.ReleaseOutput();
    ASSERT_EQ(program.Finish(seconds(60)), 130) << program.Output();

    const std::vector<std::string> screen = ScreenLines(program.Output());
    ASSERT_GE(screen.size(), 2u);
    EXPECT_NE(screen[screen.size() - 2].find("CountVsDac point "), std::string::npos)
        << program.Output();
    EXPECT_EQ(screen.back(), "") << program.Output();
    // Ended at once: the points measured are in the partial files, nothing was renamed.
    EXPECT_FALSE(fs::exists(dir / "1_1.txt"));
    EXPECT_TRUE(fs::exists(dir / "1_1.txt.1.partial"));
}

}  // namespace

#endif
