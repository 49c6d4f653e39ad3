// Per-channel summaries of the time scans, the delay scan, the hit-time histogram and the
// out-of-window counts. A time cell written as 0.00 means that the channel had no hit at
// that point: it is missing, not a time of zero.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace report {

struct TimePoint {
    double code = 0;
    double mean = 0;            // ns; 0 when the channel had no hit
    std::optional<double> rms;  // ns, from the RMS file when there is one
};

// A mean time that rests on noise rather than on the channel's own hits, and why.
struct NoisyTime {
    double code = 0;
    double mean = 0;  // ns
    std::string why;
};

// A mean time this far from those of its neighbouring codes is not the channel's: the walk
// between two codes of a real channel is a few ns.
constexpr double kFarFromNeighboursNs = 20;

// Time versus DAC code: the mean time at the lowest and the highest code with hits, the time
// walk between them (earlier minus later), the median RMS over the codes with hits. A mean
// time that rests on noise takes no part in these figures and is listed in noise instead:
// one more than kFarFromNeighboursNs from the median of its neighbours (up to two codes with
// hits on either side), or a single hit (an RMS of 0 in the RMS file) apart from the
// channel's run of codes with hits, below its rise or above it, with codes without hits
// between. A single hit inside that run, near its neighbours, is a real if weak point (at
// the rise the first codes often have one hit) and counts.
struct TimeWalk {
    int points = 0;  // codes with hits whose mean time counts (noise excluded)
    double lowCode = 0;
    double lowTime = 0;
    double highCode = 0;
    double highTime = 0;
    double walk = 0;
    std::optional<double> medianRms;
    std::vector<NoisyTime> noise;  // by rising code
};
TimeWalk SummariseTimeScan(const std::vector<TimePoint>& points);

// Time versus delay code: the straight line through the mean times (least squares), its
// slope in ns per code and the largest distance of a point from it.
struct DelayLine {
    int points = 0;  // codes with hits; the line needs two codes
    double slope = 0;
    double intercept = 0;
    double largestDeviation = 0;
    std::optional<double> medianRms;
};
DelayLine FitDelayLine(const std::vector<TimePoint>& points);

struct HistogramBin {
    double time = 0;  // ns
    double hits = 0;
};

// Hit-time histogram: the fullest bin, the mean and RMS of the hits within nearNs of it,
// and the share of the hits that lie farther away (after-pulses, noise).
struct PeakSummary {
    double hits = 0;  // all hits of the channel
    double peakTime = 0;
    double mean = 0;
    double rms = 0;
    double farFraction = 0;
};
PeakSummary SummariseHistogram(const std::vector<HistogramBin>& bins, double nearNs);

struct NoisePoint {
    double code = 0;
    double hits = 0;
};

// Out-of-window counts: the hits per scan point at the lowest and the highest code, their
// mean, and the code at which the count has fallen to half its value at the lowest code
// (interpolated; none when it never does). Divided by the pulse count they are rates per
// pulse. freeFrom is the lowest code of the file from which on the channel has no hit at
// every higher code of the file (none when it has hits at the highest code); a code the file
// has no line for had no hit on any channel of the slot.
struct NoiseSummary {
    int points = 0;
    double lowCode = 0;
    double lowHits = 0;
    double highCode = 0;
    double highHits = 0;
    double meanHits = 0;
    std::optional<double> halfCode;
    std::optional<double> freeFrom;
};
NoiseSummary SummariseNoise(const std::vector<NoisePoint>& points);

// The median of the values (none for none).
std::optional<double> Median(std::vector<double> values);

}  // namespace report
