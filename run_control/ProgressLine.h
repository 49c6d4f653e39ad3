// The one-line progress display of a scan on the operator's terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "crate/ScanObserver.h"
#include "platform/Terminal.h"

// Draws one line on the screen stream while the scan measures: the measurement, the points
// done of all, the key of the last point stored, named by what the scan steps ("code 12",
// "delay 7", "threshold 120"), the pulses done at the current point, the
// time elapsed and an estimate of the time left. The line is redrawn in place at most ten
// times a second and removed by Clear(), which the destructor also calls, so that nothing of
// it stays on the screen whichever way the scan ends.
//
// The run sequence makes one only when standard error is a terminal: a log or a script sees
// not a byte of it. Every report is cheap when no redraw is due (one look at the clock).
class ProgressLine : public stand_crate::ScanObserver {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Columns = std::function<int()>;

    // Shortest time between two drawings of the line.
    static constexpr std::chrono::milliseconds kRedrawInterval{100};

    // Columns left free at the end of the line for the terminal's echo of Ctrl-C ("^C").
    static constexpr std::size_t kEchoRoom = 2;

    // Draws on screen; clock gives the time and columns the terminal's width (0: unknown,
    // then 80 is assumed). The line is cut to leave the last column and kEchoRoom more free,
    // so that it never wraps onto a second line that a redraw could not reach.
    ProgressLine(std::ostream& screen, std::string measurement,
                 Clock clock = std::chrono::steady_clock::now,
                 Columns columns = platform::StandardErrorColumns);
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void ScanSteps(stand_crate::ScanQuantity quantity) override;
    void ScanStarted(int32_t points, int32_t pulsesPerPoint) override;
    void PointStored(int32_t pointsDone, int32_t code) override;
    void PulsesFired(int32_t pulsesDone) override;

    // Removes the line from the screen when one is drawn (blanks it and returns to the start
    // of the line); the next report draws it again. Call it before any other text is
    // written to the screen stream during the scan, and at the end of the scan.
    void Clear();

  private:
    // The columns a line may fill without wrapping: one less than the width.
    std::size_t Room() const;
    // Draws the line when the last drawing is at least kRedrawInterval ago, or always when
    // due is true.
    void Update(bool due);
    // The line's text for the time elapsed since the scan started, cut to fits characters.
    void Compose(std::chrono::steady_clock::duration elapsed, std::size_t fits);

    std::ostream& screen;
    const std::string measurement;
    const Clock clock;
    const Columns columns;

    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point lastDrawn{};
    int32_t points = 0;
    int32_t pulsesPerPoint = 0;
    int32_t pointsDone = 0;
    int32_t pulsesDone = 0;
    int32_t code = 0;
    bool codeKnown = false;
    const char* codeLabel = "code";  // what the scan steps
    // Characters of the line now on the screen; 0 when none is drawn.
    std::size_t shown = 0;
    std::string text;
};
