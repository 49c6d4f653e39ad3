/*
 * Condenses the points of one scan or the bins of one histogram into a few figures: time walk,
 * delay line, peak or noise. In the time scans a mean of exactly 0 stands for a code without hits.
 * The time walk first drops those codes, then sets aside the points that WhyNoise gives a reason
 * against, and takes its figures from the rest; the delay line is fitted to all points with hits.
 * Inputs may come in any order of code and are left unchanged, and too little data returns early
 * with the remaining fields at their defaults.
 */
#include "report/analysis/Summaries.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace report {
namespace {

// The points with hits, by rising code.
std::vector<TimePoint> WithHits(const std::vector<TimePoint>& points) {
    std::vector<TimePoint> kept;
    for (const TimePoint& p : points) {
        // RunsWithHits uses the same test for a code without hits; the two must agree, or MainRun
        // would count points that belong to no run.
        if (p.mean != 0) {
            kept.push_back(p);
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TimePoint& a, const TimePoint& b) { return a.code < b.code; });
    return kept;
}

// Points without an RMS are left out; none when no point has one.
std::optional<double> MedianRms(const std::vector<TimePoint>& kept) {
    std::vector<double> spreads;
    for (const TimePoint& p : kept) {
        if (p.rms) {
            spreads.push_back(*p.rms);
        }
    }
    return Median(spreads);
}

// The runs of consecutive codes with hits, by rising code: each a first and a last code.
std::vector<std::pair<double, double>> RunsWithHits(const std::vector<TimePoint>& points) {
    std::vector<TimePoint> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TimePoint& a, const TimePoint& b) { return a.code < b.code; });
    std::vector<std::pair<double, double>> runs;
    bool inRun = false;
    for (const TimePoint& p : sorted) {
        // Consecutive means next to each other in the scan, whatever the step between codes. Codes
        // 10, 20, 30, 40, 50 with means 0, 5, 5, 0, 6 give the runs 20 to 30 and 50 to 50.
        if (p.mean == 0) {
            inRun = false;
        } else if (inRun) {
            runs.back().second = p.code;
        } else {
            runs.push_back({p.code, p.code});
            inRun = true;
        }
    }
    return runs;
}

// The index of the run that holds the channel's own hits: the one with the most codes with
// hits, the highest of equal ones.
std::size_t MainRun(const std::vector<std::pair<double, double>>& runs,
                    const std::vector<TimePoint>& kept) {
    std::size_t main = 0;
    std::size_t longest = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::size_t length = 0;
        for (const TimePoint& k : kept) {
            length += k.code >= runs[r].first && k.code <= runs[r].second ? 1 : 0;
        }
        // Length is the number of points with hits, not the distance in codes. Accepting an equal
        // length lets the run at higher codes win.
        if (length >= longest) {
            longest = length;
            main = r;
        }
    }
    return main;
}

// Why each mean time of kept (the points with hits, by rising code) rests on noise; empty
// for the channel's own. The point farthest from its neighbours goes first and no longer
// counts as a neighbour, so that one noise point does not make a real one look far.
std::vector<std::string> WhyNoise(const std::vector<TimePoint>& points,
                                  const std::vector<TimePoint>& kept) {
    std::vector<std::string> why(kept.size());
    // Holds indices into kept, so that a reason still lands on its own point after others have
    // been removed.
    std::vector<std::size_t> alive(kept.size());
    for (std::size_t i = 0; i < alive.size(); ++i) {
        alive[i] = i;
    }
    // Each round removes at most one point, then measures all distances anew. Means 50, 49, 80,
    // 48, 47: the 80 lies 31.5 from its neighbours' median of 48.5, while the 50 lies 14.5 from
    // its own of 64.5. With the 80 gone, the 50 is only 1.5 away. A last single point has no
    // neighbours, so the loop ends before the median of an empty list is read.
    while (alive.size() > 1) {
        std::size_t farthest = alive.size();
        // Starting at the limit means that only a larger distance marks a point; farthest keeps
        // its out-of-range value when there is none.
        double largest = kFarFromNeighboursNs;
        double from = 0;
        for (std::size_t j = 0; j < alive.size(); ++j) {
            std::vector<double> near;
            // Up to two neighbours on either side, fewer at the ends. The index is unsigned, so
            // the start is held at 0 rather than subtracted below it.
            for (std::size_t n = j >= 2 ? j - 2 : 0; n < alive.size() && n <= j + 2; ++n) {
                if (n != j) {
                    near.push_back(kept[alive[n]].mean);
                }
            }
            const double neighbours = *Median(near);
            const double distance = std::fabs(kept[alive[j]].mean - neighbours);
            if (distance > largest) {
                largest = distance;
                farthest = j;
                from = neighbours;
            }
        }
        if (farthest == alive.size()) {
            break;
        }
        char text[96];
        std::snprintf(text, sizeof text, "%.2f ns from the %.2f ns of its neighbours", largest,
                      from);
        why[alive[farthest]] = text;
        alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(farthest));
    }
    const std::vector<std::pair<double, double>> runs = RunsWithHits(points);
    if (runs.empty()) {
        return why;
    }
    // The main run is chosen from all points with hits, including those just found far from their
    // neighbours.
    const std::pair<double, double> main = runs[MainRun(runs, kept)];
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const TimePoint& p = kept[i];
        // An RMS of exactly 0 is taken as a single hit, and counts as noise only outside the main
        // run. A point without an RMS is never judged here. A point already marked can gain this
        // second reason, joined by a semicolon.
        if (!p.rms || *p.rms != 0 || (p.code >= main.first && p.code <= main.second)) {
            continue;
        }
        why[i] += why[i].empty() ? "" : "; ";
        why[i] += p.code < main.first ? "a single hit below the channel's rise"
                                      : "a single hit above the channel's run of codes with hits";
    }
    return why;
}

}  // namespace

// Sorts its own copy. An even count takes the mean of the middle two: 3, 1, 2, 10 gives 2.5.
std::optional<double> Median(std::vector<double> values) {
    if (values.empty()) {
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TimeWalk SummariseTimeScan(const std::vector<TimePoint>& points) {
    TimeWalk walk;
    const std::vector<TimePoint> withHits = WithHits(points);
    const std::vector<std::string> why = WhyNoise(points, withHits);
    std::vector<TimePoint> kept;
    for (std::size_t i = 0; i < withHits.size(); ++i) {
        if (why[i].empty()) {
            kept.push_back(withHits[i]);
        } else {
            // Filled before the early return below, so the noise points are reported even when no
            // other point is left.
            walk.noise.push_back({withHits[i].code, withHits[i].mean, why[i]});
        }
    }
    walk.points = static_cast<int>(kept.size());
    if (kept.empty()) {
        return walk;
    }
    walk.lowCode = kept.front().code;
    walk.lowTime = kept.front().mean;
    walk.highCode = kept.back().code;
    walk.highTime = kept.back().mean;
    // Positive when the time falls as the code rises: 60 ns at the lowest code and 52 ns at the
    // highest give 8 ns.
    walk.walk = walk.lowTime - walk.highTime;
    walk.medianRms = MedianRms(kept);
    return walk;
}

DelayLine FitDelayLine(const std::vector<TimePoint>& points) {
    DelayLine line;
    const std::vector<TimePoint> kept = WithHits(points);
    line.points = static_cast<int>(kept.size());
    line.medianRms = MedianRms(kept);
    // The points are sorted, so equal first and last codes mean that all codes are equal; sxx
    // would then be 0 and the slope undefined. The point count and median RMS are already set.
    if (kept.size() < 2 || kept.front().code == kept.back().code) {
        return line;
    }
    // Least squares about the means, which keeps the sums small and exact enough.
    double codeMean = 0;
    double timeMean = 0;
    for (const TimePoint& p : kept) {
        codeMean += p.code;
        timeMean += p.mean;
    }
    codeMean /= static_cast<double>(kept.size());
    timeMean /= static_cast<double>(kept.size());
    double sxy = 0;
    double sxx = 0;
    for (const TimePoint& p : kept) {
        sxy += (p.code - codeMean) * (p.mean - timeMean);
        sxx += (p.code - codeMean) * (p.code - codeMean);
    }
    // Codes 0, 10, 20 with times 5, 7, 9 give sxy 40 and sxx 200, so slope 0.2 and intercept 5.
    line.slope = sxy / sxx;
    line.intercept = timeMean - line.slope * codeMean;
    for (const TimePoint& p : kept) {
        const double deviation = std::fabs(p.mean - (line.intercept + line.slope * p.code));
        line.largestDeviation = std::max(line.largestDeviation, deviation);
    }
    return line;
}

PeakSummary SummariseHistogram(const std::vector<HistogramBin>& bins, double nearNs) {
    PeakSummary peak;
    double fullest = 0;
    for (const HistogramBin& bin : bins) {
        peak.hits += bin.hits;
        // Of equally full bins the first in the given order is the peak.
        if (bin.hits > fullest) {
            fullest = bin.hits;
            peak.peakTime = bin.time;
        }
    }
    if (peak.hits <= 0) {
        return peak;
    }
    double near = 0;
    double sum = 0;
    for (const HistogramBin& bin : bins) {
        // The window is centred on the fullest bin, so distant hits cannot pull the mean and RMS
        // away. With nearNs not negative it holds that bin itself, which keeps near above 0 for
        // the divisions. With nearNs 5, bins of 1, 3 and 1 hits at 10, 11 and 30 ns give mean
        // 10.75 and far fraction 0.2.
        if (std::fabs(bin.time - peak.peakTime) <= nearNs) {
            near += bin.hits;
            sum += bin.hits * bin.time;
        }
    }
    peak.mean = sum / near;
    double squares = 0;
    for (const HistogramBin& bin : bins) {
        if (std::fabs(bin.time - peak.peakTime) <= nearNs) {
            squares += bin.hits * (bin.time - peak.mean) * (bin.time - peak.mean);
        }
    }
    peak.rms = std::sqrt(squares / near);
    peak.farFraction = (peak.hits - near) / peak.hits;
    return peak;
}

NoiseSummary SummariseNoise(const std::vector<NoisePoint>& points) {
    NoiseSummary noise;
    std::vector<NoisePoint> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NoisePoint& a, const NoisePoint& b) { return a.code < b.code; });
    noise.points = static_cast<int>(sorted.size());
    if (sorted.empty()) {
        return noise;
    }
    noise.lowCode = sorted.front().code;
    noise.lowHits = sorted.front().hits;
    noise.highCode = sorted.back().code;
    noise.highHits = sorted.back().hits;
    double total = 0;
    for (const NoisePoint& p : sorted) {
        total += p.hits;
    }
    // Codes without hits count here, unlike in the time scans.
    noise.meanHits = total / static_cast<double>(sorted.size());
    // Free of noise from the code after the last one with a hit (the lowest code when it has
    // none); none when the last code has hits.
    std::size_t lastHit = sorted.size();
    // Searches to the end, because a code without hits may be followed by noise again. Hits 9, 4,
    // 0, 1, 0 at codes 1 to 5 are free from code 5, not from code 3.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i].hits > 0) {
            lastHit = i;
        }
    }
    if (lastHit == sorted.size()) {
        noise.freeFrom = sorted.front().code;
    } else if (lastHit + 1 < sorted.size()) {
        noise.freeFrom = sorted[lastHit + 1].code;
    }
    const double half = noise.lowHits / 2;
    if (noise.lowHits > 0) {
        // The first point is above half by definition, and so is each point passed over. The hits
        // therefore fall between a and b, and the division is never by 0. Hits 9 and 4 at codes 1
        // and 2 cross the half of 4.5 at code 1.9. A scan that never falls to half sets no
        // halfCode.
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            if (sorted[i].hits <= half) {
                const NoisePoint& a = sorted[i - 1];
                const NoisePoint& b = sorted[i];
                noise.halfCode = a.code + (a.hits - half) / (a.hits - b.hits) * (b.code - a.code);
                break;
            }
        }
    }
    return noise;
}

}  // namespace report
