#include "run_control/ProgressLine.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace {

// Appends a duration as hours:minutes:seconds ("0:03:07"), whole seconds.
void AppendTime(std::string& text, std::chrono::steady_clock::duration duration) {
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    char field[32];
    std::snprintf(field, sizeof field, "%" PRId64 ":%02d:%02d", seconds / 3600,
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    text += field;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& screen, std::string measurement, Clock clock,
                           Columns columns)
    : screen(screen),
      measurement(std::move(measurement)),
      clock(std::move(clock)),
      columns(std::move(columns)) {}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::ScanSteps(stand_crate::ScanQuantity quantity) {
    switch (quantity) {
        case stand_crate::ScanQuantity::kDacCode:
            codeLabel = "code";
            break;
        case stand_crate::ScanQuantity::kDelayCode:
            codeLabel = "delay";
            break;
        case stand_crate::ScanQuantity::kThreshold:
            codeLabel = "threshold";
            break;
    }
}

void ProgressLine::ScanStarted(int32_t scanPoints, int32_t pulses) {
    points = scanPoints;
    pulsesPerPoint = pulses;
    pointsDone = 0;
    pulsesDone = 0;
    codeKnown = false;
    start = clock();
    Update(true);
}

void ProgressLine::PointStored(int32_t done, int32_t pointCode) {
    pointsDone = done;
    code = pointCode;
    codeKnown = true;
    pulsesDone = 0;
    Update(false);
}

void ProgressLine::PulsesFired(int32_t done) {
    pulsesDone = done;
    Update(false);
}

std::size_t ProgressLine::Room() const {
    const int width = columns();
    if (width <= 0) {
        return 79;
    }
    return static_cast<std::size_t>(width - 1);
}

void ProgressLine::Clear() {
    if (shown == 0) {
        return;
    }
    // The whole width, not only the line drawn: the terminal's echo of a Ctrl-C ("^C") or of
    // keys typed during the scan stands after it.
    text.assign(1, '\r');
    text.append(Room(), ' ');
    text += '\r';
    screen.write(text.data(), static_cast<std::streamsize>(text.size()));
    screen.flush();
    shown = 0;
}

void ProgressLine::Update(bool due) {
    const auto now = clock();
    if (!due && shown != 0 && now - lastDrawn < kRedrawInterval) {
        return;
    }
    // Two columns stay free for the echo of a Ctrl-C, which would otherwise wrap onto a new
    // line that neither a redraw nor Clear reaches.
    const std::size_t room = Room();
    if (room <= kEchoRoom) {
        return;
    }
    const std::size_t fits = room - kEchoRoom;
    lastDrawn = now;
    Compose(now - start, fits);
    const std::size_t length = text.size();
    // Blanks over the end of a longer line drawn before.
    if (length < shown) {
        text.append(shown - length, ' ');
    }
    screen.put('\r');
    screen.write(text.data(), static_cast<std::streamsize>(text.size()));
    screen.flush();
    shown = length;
}

void ProgressLine::Compose(std::chrono::steady_clock::duration elapsed, std::size_t fits) {
    std::string pointPart = " point " + std::to_string(pointsDone);
    // A scan that does not end by itself (no points known) shows only what it has done.
    if (points > 0) {
        pointPart += '/';
        pointPart += std::to_string(points);
    }
    const std::string codePart =
        codeKnown ? " " + std::string(codeLabel) + " " + std::to_string(code) : std::string();
    const std::string pulsePart =
        " pulses " + std::to_string(pulsesDone) + '/' + std::to_string(pulsesPerPoint);

    std::string timePart = " elapsed ";
    AppendTime(timePart, elapsed);
    timePart += " left ";
    // The time left, from the pulses fired so far against all the scan will fire.
    const int64_t perPoint = pulsesPerPoint > 0 ? pulsesPerPoint : 1;
    const int64_t total = static_cast<int64_t>(points) * perPoint;
    const int64_t done = static_cast<int64_t>(pointsDone) * perPoint +
                         (pulsesPerPoint > 0 ? static_cast<int64_t>(pulsesDone) : 0);
    if (done > 0 && done <= total) {
        // In floating point: nanoseconds times pulses overflow 64 bits within a long scan.
        const double left = std::chrono::duration<double>(elapsed).count() *
                            static_cast<double>(total - done) / static_cast<double>(done);
        AppendTime(timePart, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(left)));
    } else {
        timePart += '-';
    }

    // Where the terminal is too narrow, the pulses go first, then the code: the point and
    // the times matter most.
    text = measurement + pointPart + codePart + pulsePart + timePart;
    if (text.size() > fits) {
        text = measurement + pointPart + codePart + timePart;
    }
    if (text.size() > fits) {
        text = measurement + pointPart + timePart;
    }
    if (text.size() > fits) {
        text.resize(fits);
    }
}
