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

void ProgressLine::Clear() {
    if (shown == 0) {
        return;
    }
    text.assign(1, '\r');
    text.append(shown, ' ');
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
    const int width = columns();
    const std::size_t fits = width > 0 ? static_cast<std::size_t>(width - 1) : 79;
    if (fits == 0) {
        return;
    }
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
    text = measurement;
    text += " point ";
    text += std::to_string(pointsDone);
    text += '/';
    text += std::to_string(points);
    if (codeKnown) {
        text += " code ";
        text += std::to_string(code);
    }
    text += " pulses ";
    text += std::to_string(pulsesDone);
    text += '/';
    text += std::to_string(pulsesPerPoint);
    text += " elapsed ";
    AppendTime(text, elapsed);
    text += " left ";
    // The time left, from the pulses fired so far against all the scan will fire.
    const int64_t perPoint = pulsesPerPoint > 0 ? pulsesPerPoint : 1;
    const int64_t total = static_cast<int64_t>(points) * perPoint;
    const int64_t done = static_cast<int64_t>(pointsDone) * perPoint +
                         (pulsesPerPoint > 0 ? static_cast<int64_t>(pulsesDone) : 0);
    if (done > 0 && done <= total) {
        // In floating point: nanoseconds times pulses overflow 64 bits within a long scan.
        const double left = std::chrono::duration<double>(elapsed).count() *
                            static_cast<double>(total - done) / static_cast<double>(done);
        AppendTime(text, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(left)));
    } else {
        text += '-';
    }
    if (text.size() > fits) {
        text.resize(fits);
    }
}
