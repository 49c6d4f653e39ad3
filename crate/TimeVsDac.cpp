// Mean and RMS hit time per channel: the per-point statistics, and their scan over the
// generator DAC code.
#include <algorithm>
#include <cmath>

#include "crate/CCrate.h"
#include "crate/ScanPoints.h"

namespace stand_crate {

int16_t CCrate::InHistogram(int16_t counts) {
    if (counts < 0) {
        return 0;
    }
    return counts >= 1024 ? int16_t{1023} : counts;
}

bool CCrate::TimeStatistics(float mean1[16], float mean2[16], float rms1[16], float rms2[16]) {
    const float bin = tdc->TimeBinNs();
    // The window is clamped to the histogram, and stays clamped in the crate.
    windowLow = InHistogram(windowLow);
    windowHigh = InHistogram(windowHigh);
    if (timeBins == nullptr) {
        timeBins = std::make_unique<TimeBins>();  // zeroed
    }
    TimeBins& bins = *timeBins;

    // Every hit is entered, whatever its time; the window applies to the sums below.
    const bool measured =
        PulsesByBlock([&bins](int32_t tdcChannel, int32_t time) { bins.Enter(tdcChannel, time); });
    if (!measured) {
        bins.Reset();
        return false;
    }

    // The sums over the window's bins in rising time, as over the whole histogram: a bin
    // without hits adds nothing to them.
    float* means[2] = {mean1, mean2};
    float* rmss[2] = {rms1, rms2};
    for (int channel = 0; channel < 32; ++channel) {
        const int32_t* counts = bins.counts[channel];
        uint16_t* used = bins.used[channel];
        uint16_t* const usedEnd = used + bins.usedCount[channel];
        std::sort(used, usedEnd);
        int32_t n = 0;
        double sum = 0.0;
        for (const uint16_t* t = used; t != usedEnd; ++t) {
            if (*t >= windowLow && *t <= windowHigh) {
                n += counts[*t];
                // The product in double: with a 32-bit pulse count, time x count of one bin
                // can pass the 32-bit range (1023 x 2,100,000).
                sum += static_cast<double>(*t) * static_cast<double>(counts[*t]);
            }
        }
        const float mean = n == 0 ? 0.0f : static_cast<float>((sum * bin) / n);
        double spread = 0.0;
        for (const uint16_t* t = used; t != usedEnd; ++t) {
            if (*t >= windowLow && *t <= windowHigh) {
                const double deviation =
                    static_cast<double>(mean) - static_cast<double>(static_cast<float>(*t) * bin);
                spread += deviation * deviation * counts[*t];
            }
        }
        means[channel / 16][channel % 16] = mean;
        rmss[channel / 16][channel % 16] =
            n == 0 ? 0.0f : static_cast<float>(std::sqrt(spread / n));
    }
    bins.Reset();
    return true;
}

void CCrate::TimeBins::Reset() {
    for (int channel = 0; channel < 32; ++channel) {
        for (int i = 0; i < usedCount[channel]; ++i) {
            counts[channel][used[channel][i]] = 0;
        }
        usedCount[channel] = 0;
    }
}

void CCrate::StoreTimes(int32_t key, const TimePoint& point) {
    timeStorage[0]->Append(key, point.mean[0]);
    timeStorage[1]->Append(key, point.mean[1]);
    rmsStorage[0]->Append(key, point.rms[0]);
    rmsStorage[1]->Append(key, point.rms[1]);
}

void CCrate::TimeVsDac() {
    PrepareTdc();
    timeStorage[0]->Clear();
    rmsStorage[0]->Clear();
    timeStorage[1]->Clear();
    rmsStorage[1]->Clear();

    ProgramThresholdModule();

    SetFirstDac(codeMin);
    TimePoint point;
    ScanPoints(
        CodeWalk{codeMin, codeMax, codeStep, false, ScanQuantity::kDacCode}, currentCode,
        [this, &point](int16_t) {
            ArmPoint();
            return TimeStatistics(point.mean[0], point.mean[1], point.rms[0], point.rms[1]);
        },
        [this, &point](int16_t code) {
            StoreTimes(code, point);
            dataReady = true;
        });
}

}  // namespace stand_crate
