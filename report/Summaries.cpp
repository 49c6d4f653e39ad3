/*
 * Reduces a channel's scan points or histogram bins to a few figures: the time walk, a straight
 * delay line, the shape of a peak or the fall of noise hits. The two time summaries share
 * WithHits, which filters and sorts, and MedianRms; the noise summary sorts a copy of its own.
 * Nothing is kept between calls, and with no usable points a summary returns early, before any
 * division.
 */
#include "report/Summaries.h"

#include <algorithm>
#include <cmath>

namespace report {
namespace {

// The points with hits, by rising code.
std::vector<TimePoint> WithHits(const std::vector<TimePoint>& points) {
    std::vector<TimePoint> kept;
    for (const TimePoint& p : points) {
        // A mean time of exactly 0 stands for a code without hits.
        if (p.mean != 0) {
            kept.push_back(p);
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TimePoint& a, const TimePoint& b) { return a.code < b.code; });
    return kept;
}

std::optional<double> MedianRms(const std::vector<TimePoint>& kept) {
    std::vector<double> spreads;
    for (const TimePoint& p : kept) {
        // Points without an RMS are passed over, so the result is empty when no point has one.
        if (p.rms) {
            spreads.push_back(*p.rms);
        }
    }
    return Median(spreads);
}

}  // namespace

// Sorts its own copy, so the caller's order stays. An even count gives the mean of the middle two:
// 4, 1, 3, 2 gives 2.5.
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
    const std::vector<TimePoint> kept = WithHits(points);
    walk.points = static_cast<int>(kept.size());
    if (kept.empty()) {
        return walk;
    }
    walk.lowCode = kept.front().code;
    walk.lowTime = kept.front().mean;
    walk.highCode = kept.back().code;
    walk.highTime = kept.back().mean;
    // Positive when the time falls as the code rises: 12.5 at the lowest code and 9.0 at the
    // highest give 3.5.
    walk.walk = walk.lowTime - walk.highTime;
    walk.medianRms = MedianRms(kept);
    return walk;
}

DelayLine FitDelayLine(const std::vector<TimePoint>& points) {
    DelayLine line;
    const std::vector<TimePoint> kept = WithHits(points);
    line.points = static_cast<int>(kept.size());
    line.medianRms = MedianRms(kept);
    // The points are sorted, so equal end codes mean that all codes are equal; sxx would then be 0
    // and the slope undefined.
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
        // The strict comparison keeps the first of equally full bins as the peak.
        if (bin.hits > fullest) {
            fullest = bin.hits;
            peak.peakTime = bin.time;
        }
    }
    if (peak.hits <= 0) {
        return peak;
    }
    // Only bins within nearNs of the peak shape mean and rms. Hits 2, 6 and 2 at 10, 11 and 30 ns
    // with nearNs 5 give mean 10.75 and farFraction 0.2.
    double near = 0;
    double sum = 0;
    for (const HistogramBin& bin : bins) {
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
    noise.meanHits = total / static_cast<double>(sorted.size());
    const double half = noise.lowHits / 2;
    if (noise.lowHits > 0) {
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            // The first point at or below half ends the search, so the point before it is above
            // half and the divisor cannot be 0. Hits 100, 80 and 30 at codes 10, 20 and 30 give 20
            // + 30 / 50 * 10 = 26.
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
