/*
 * Puts the state of a run into words for a page; the functions keep nothing between calls. The
 * state's points steers the wording: below 0 the scan has not started, 0 means it has no end of
 * its own, above 0 is its number of points.
 */
#include "report/page/RunPage.h"

#include <cmath>

namespace report {

std::string Duration(double seconds) {
    // Written as a negation so that NaN ends here too, along with negative spans.
    if (!(seconds >= 1)) {
        return "less than a second";
    }
    // Rounded before the unit is chosen: 59.6 becomes 60 and reads "1 min", not "60 s".
    const long long whole = std::llround(seconds);
    if (whole < 60) {
        return std::to_string(whole) + " s";
    }
    if (whole < 3600) {
        return std::to_string(whole / 60) + " min" +
               (whole % 60 == 0 ? "" : " " + std::to_string(whole % 60) + " s");
    }
    // Seconds are cut off here: 7559 gives 2 h, then 359 / 60 = 5 min.
    return std::to_string(whole / 3600) + " h" +
           (whole % 3600 / 60 == 0 ? "" : " " + std::to_string(whole % 3600 / 60) + " min");
}

std::string Capitalized(std::string text) {
    // Only ASCII a to z change; other bytes stay as they are.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

#if defined(PELORIN_WITH_RECORD)

namespace {

// "410 of 2048 points", or "410 points" for a scan without an end of its own.
std::string PointsDone(const RunStateRead& state) {
    if (state.points > 0) {
        return std::to_string(state.pointsDone) + " of " + std::to_string(state.points) +
               (state.points == 1 ? " point" : " points");
    }
    return std::to_string(state.pointsDone) + (state.pointsDone == 1 ? " point" : " points");
}

}  // namespace

std::string HowFar(const RunStateRead& state) {
    if (state.points < 0) {
        return "before its first point";
    }
    std::string text = "point " + std::to_string(state.pointsDone);
    if (state.points > 0) {
        text += " of " + std::to_string(state.points);
    }
    if (state.pulsesDone > 0 && state.pulses > 0) {
        text += ", " + std::to_string(state.pulsesDone) + " of " + std::to_string(state.pulses) +
                " pulses into the next";
    }
    return text;
}

std::string TimeLeft(const RunStateRead& state) {
    if (state.points <= 0 || state.scanSeconds <= 0) {
        return "";
    }
    double done = state.pointsDone;
    // Pulses count as part of a point: 0 of 1 points with 5000 of 100000 pulses is a fraction of
    // 0.05, so 10 s so far leave 10 * 0.95 / 0.05 = 190 s.
    if (state.pulses > 0) {
        done += static_cast<double>(state.pulsesDone) / state.pulses;
    }
    const double fraction = done / state.points;
    // Keeps zero out of the division below, and a count beyond the end from giving a negative
    // time.
    if (!(fraction > 0) || fraction > 1) {
        return "";
    }
    return "about " + Duration(state.scanSeconds * (1 - fraction) / fraction) + " left";
}

std::string HowItEnded(const RunStateRead& state, bool gone) {
    const std::string run = "run " + std::to_string(state.run);
    // Tested first, as a run that is gone left no status to report.
    if (gone) {
        return run + " is gone without saying how it ended (killed, or its computer stopped), " +
               "after " + PointsDone(state) + " as its last count said";
    }
    const std::string status = "(status " + std::to_string(state.status) +
                               (state.reason.empty() ? "" : ": " + state.reason) + ")";
    // Goes before the status, so a stopped run reads as stopped whatever its status is.
    if (state.stopped) {
        return run + " was stopped after " + PointsDone(state) + " " + status;
    }
    switch (state.status) {
        case 0:
            return run + " completed " + PointsDone(state) + " (status 0)";
        case 4:
            return run + " ended with a stand fault after " + PointsDone(state) + " " + status;
        default:
            return run + " ended after " + PointsDone(state) + " " + status;
    }
}

#endif

}  // namespace report
