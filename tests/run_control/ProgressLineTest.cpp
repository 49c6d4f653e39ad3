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

TEST_F(ProgressLineTest, TheTimeLeftOfANightLongScanDoesNotOverflow) {
    // Half of 30,000 points of 100,000 pulses in ten hours: ten more hours.
    auto line = Make("CountVsDac");
    line->ScanStarted(30000, 100000);
    now += std::chrono::hours(10);
    line->PointStored(15000, 14999);
    EXPECT_EQ(Shown(),
              "CountVsDac point 15000/30000 code 14999 pulses 0/100000 elapsed 10:00:00 left "
              "10:00:00");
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

TEST_F(ProgressLineTest, TheLineIsCutToOneLessThanTheTerminalsWidth) {
    struct Case {
        int width;
        std::size_t length;
    } const cases[] = {{40, 39}, {0, 79} /* width not known */, {2, 1}};
    for (const Case& c : cases) {
        screen.str("");
        auto line = Make("OutOfWindowVsThresholdDown", c.width);
        line->ScanStarted(32768, 100000);
        EXPECT_EQ(Shown().size(), c.length) << "width " << c.width;
        EXPECT_EQ(Shown(), std::string("OutOfWindowVsThresholdDown point 0/32768 pulses 0/100000 "
                                       "elapsed 0:00:00 left -")
                               .substr(0, c.length));
    }
    // A terminal one column wide has no room: nothing is drawn, and nothing to clear.
    screen.str("");
    auto line = Make("CountVsDac", 1);
    line->ScanStarted(10, 10);
    line.reset();
    EXPECT_EQ(screen.str(), "");
}

}  // namespace
