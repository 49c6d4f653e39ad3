// The progress line on a string stream with a clock that the test moves: what it says,
// how often it is drawn, and that nothing of it stays after Clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "run_control/ProgressLine.h"
#include "support/TerminalScreen.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test_files::ScreenLines;

class ProgressLineTest : public ::testing::Test {
  protected:
    std::unique_ptr<ProgressLine> Make(const std::string& name, int width = 100) {
        columns = width;
        return std::make_unique<ProgressLine>(
            screen, name, [this] { return now; }, [this] { return columns; });
    }
    // The one line the terminal shows now.
    std::string Shown() const {
        const auto lines = ScreenLines(screen.str());
        return lines.back();
    }
    std::size_t Drawings() const {
        const std::string bytes = screen.str();
        return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r'));
    }

    std::ostringstream screen;
    std::chrono::steady_clock::time_point now{seconds(1000)};
    int columns = 100;
};

TEST_F(ProgressLineTest, SaysPointsCodePulsesElapsedAndLeft) {
    auto line = Make("CountVsDac");
    line->ScanStarted(2001, 500);
    EXPECT_EQ(screen.str(), "\rCountVsDac point 0/2001 pulses 0/500 elapsed 0:00:00 left -");

    // One point of 2001 in 2 s: 2000 more take 4000 s.
    now += seconds(2);
    line->PointStored(1, 0);
    EXPECT_EQ(Shown(), "CountVsDac point 1/2001 code 0 pulses 0/500 elapsed 0:00:02 left 1:06:40");

    // 750 of 1,000,500 pulses in 2.5 s.
    now += milliseconds(500);
    line->PulsesFired(250);
    EXPECT_EQ(Shown(),
              "CountVsDac point 1/2001 code 0 pulses 250/500 elapsed 0:00:02 left 0:55:32");
}

// The key of the last point is named by what the scan steps, as the scan tells it.
TEST_F(ProgressLineTest, NamesWhatTheScanSteps) {
    const struct {
        const char* measurement;
        stand_crate::ScanQuantity steps;
        int32_t key;
        const char* shown;
    } cases[] = {
        {"CountVsDac", stand_crate::ScanQuantity::kDacCode, 12,
         "CountVsDac point 1/3 code 12 pulses 0/5 elapsed 0:00:01 left 0:00:02"},
        {"TimeVsDelay", stand_crate::ScanQuantity::kDelayCode, 7,
         "TimeVsDelay point 1/3 delay 7 pulses 0/5 elapsed 0:00:01 left 0:00:02"},
        {"OutOfWindowVsThresholdUp", stand_crate::ScanQuantity::kThreshold, 120,
         "OutOfWindowVsThresholdUp point 1/3 threshold 120 pulses 0/5 elapsed 0:00:01 left "
         "0:00:02"},
    };
    for (const auto& c : cases) {
        screen.str("");
        auto line = Make(c.measurement);
        line->ScanSteps(c.steps);
        line->ScanStarted(3, 5);
        now += seconds(1);
        line->PointStored(1, c.key);
        EXPECT_EQ(Shown(), c.shown);
        line.reset();
    }
}

TEST_F(ProgressLineTest, TheTimeLeftOfLongAndOfOpenEndedScans) {
    struct Case {
        const char* what;
        int32_t points;
        int32_t pulses;
        std::chrono::seconds elapsed;
        int32_t done;
        int32_t code;
        std::string shown;
    } const cases[] = {
        // Nanoseconds times pulses would overflow 64 bits here.
        {"half of 30,000 points of 100,000 pulses in ten hours", 30000, 100000,
         std::chrono::hours(10), 15000, 14999,
         "CountVsDac point 15000/30000 code 14999 pulses 0/100000 elapsed 10:00:00 left "
         "10:00:00"},
        {"a scan that does not end by itself", 0, 100, seconds(3), 7, 5,
         "CountVsDac point 7 code 5 pulses 0/100 elapsed 0:00:03 left -"},
    };
    for (const Case& c : cases) {
        screen.str("");
        auto line = Make("CountVsDac");
        line->ScanStarted(c.points, c.pulses);
        now += c.elapsed;
        line->PointStored(c.done, c.code);
        EXPECT_EQ(Shown(), c.shown) << c.what;
    }
}

TEST_F(ProgressLineTest, IsDrawnAtMostTenTimesASecondAndShowsTheLatestReport) {
    auto line = Make("TimeVsDac");
    line->ScanStarted(1000, 100);
    // A point every 10 ms for one second: drawn at the start and every 100 ms.
    for (int point = 1; point <= 100; ++point) {
        now += milliseconds(10);
        line->PointStored(point, point * 3);
    }
    EXPECT_EQ(Drawings(), 11u);
    EXPECT_EQ(Shown(),
              "TimeVsDac point 100/1000 code 300 pulses 0/100 elapsed 0:00:01 left 0:00:09");

    // Reports that come faster are not drawn; the next one that is due shows the latest.
    now += milliseconds(50);
    line->PulsesFired(10);
    line->PulsesFired(20);
    EXPECT_EQ(Drawings(), 11u);
    now += milliseconds(50);
    line->PulsesFired(30);
    EXPECT_EQ(Drawings(), 12u);
    EXPECT_NE(Shown().find("point 100/1000 code 300 pulses 30/100"), std::string::npos) << Shown();
}

TEST_F(ProgressLineTest, AShorterLineBlanksTheEndOfTheLongerOneBefore) {
    auto line = Make("OutOfWindowVsThresholdDown");
    line->ScanStarted(13, 100);
    now += seconds(1);
    line->PointStored(1, 1000);
    now += seconds(1);
    line->PointStored(2, 5);
    EXPECT_EQ(Shown(),
              "OutOfWindowVsThresholdDown point 2/13 code 5 pulses 0/100 elapsed 0:00:02 left "
              "0:00:11");
}

TEST_F(ProgressLineTest, ClearLeavesNothingOnTheLineAndTheNextReportDrawsItAgain) {
    auto line = Make("CountVsTime");
    line->ScanStarted(1, 100000);
    now += seconds(1);
    line->PulsesFired(5000);
    line->Clear();
    EXPECT_EQ(Shown(), "");
    const std::string cleared = screen.str();
    // A second Clear has nothing to remove: not a byte.
    line->Clear();
    EXPECT_EQ(screen.str(), cleared);

    // Right after a Clear the line comes back at once, whatever the rate.
    line->PulsesFired(5001);
    EXPECT_EQ(Shown(), "CountVsTime point 0/1 pulses 5001/100000 elapsed 0:00:01 left 0:00:18");

    // The end of the line's life clears it too.
    line.reset();
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(ScreenLines(screen.str()).size(), 1u) << "the line never moves to a new line";
}

TEST_F(ProgressLineTest, NothingIsWrittenWithoutAReport) {
    auto line = Make("CountVsDac");
    line->Clear();
    line.reset();
    EXPECT_EQ(screen.str(), "");
}

TEST_F(ProgressLineTest, ANarrowTerminalLosesThePulsesFirstThenTheCodeThenTheEnd) {
    // The last column never gets a character (the terminal would wrap), the two before it
    // are room for the echo of Ctrl-C.
    const std::string full =
        "CountVsDac point 1435/30001 code 1434 pulses 768/1000 elapsed 0:00:02 left 0:00:41";
    const std::string noPulses =
        "CountVsDac point 1435/30001 code 1434 elapsed 0:00:02 left 0:00:41";
    const std::string noCode = "CountVsDac point 1435/30001 elapsed 0:00:02 left 0:00:41";
    struct Case {
        int width;
        std::string shown;
    } const cases[] = {
        {static_cast<int>(full.size()) + 3, full},
        {static_cast<int>(full.size()) + 2, noPulses},
        {80, noPulses},
        {0, noPulses},  // width not known: 80
        {static_cast<int>(noPulses.size()) + 2, noCode},
        {static_cast<int>(noCode.size()) + 2, noCode.substr(0, noCode.size() - 1)},
        {19, "CountVsDac point"},
        {4, "C"},
    };
    for (const Case& c : cases) {
        screen.str("");
        now = std::chrono::steady_clock::time_point(seconds(1000));
        auto line = Make("CountVsDac", c.width);
        line->ScanStarted(30001, 1000);
        now += milliseconds(2000);
        line->PointStored(1435, 1434);
        now += milliseconds(100);
        line->PulsesFired(768);
        EXPECT_EQ(Shown(), c.shown) << "width " << c.width;
    }
    // A terminal three columns wide has no room: nothing is drawn, and nothing to clear.
    screen.str("");
    auto line = Make("CountVsDac", 3);
    line->ScanStarted(10, 10);
    line.reset();
    EXPECT_EQ(screen.str(), "");
}

TEST_F(ProgressLineTest, ClearBlanksTheWholeWidthAndTheEchoOfCtrlCWithIt) {
    auto line = Make("CountVsDac", 60);
    line->ScanStarted(10, 10);
    // The terminal echoes the key at the cursor, after the line.
    screen << "^C";
    line->Clear();
    EXPECT_EQ(Shown(), "");
    const std::string bytes = screen.str();
    EXPECT_EQ(bytes.substr(bytes.rfind("^C") + 2), "\r" + std::string(59, ' ') + "\r");
}

}  // namespace
