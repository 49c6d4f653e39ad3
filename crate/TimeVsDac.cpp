// Mean and RMS hit time per channel: the per-point statistics, and their scan over the
// generator DAC code.
#include <cmath>

#include "crate/CCrate.h"

namespace stand_crate {

bool CCrate::TimeStatistics(float mean1[16], float mean2[16], float rms1[16], float rms2[16]) {
    const float bin = tdc->TimeBinNs();
    // The window is clamped to the histogram, and stays clamped in the crate.
    if (windowLow < 0) {
        windowLow = 0;
    } else if (windowLow >= 1024) {
        windowLow = 1023;
    }
    if (windowHigh < 0) {
        windowHigh = 0;
    } else if (windowHigh >= 1024) {
        windowHigh = 1023;
    }
    ZeroHistograms();

    // Every hit is entered, whatever its time; the window applies to the sums below.
    const bool measured = PulsesByBlock(
        [this](int slot, int channel, int32_t time) { EnterHit(slot, channel, time); });
    if (!measured) {
        return false;
    }

    float* means[2] = {mean1, mean2};
    float* rmss[2] = {rms1, rms2};
    for (int k = 0; k < 16; ++k) {
        for (int slot = 0; slot < 2; ++slot) {
            int32_t n = 0;
            double sum = 0.0;
            for (int t = windowLow; t <= windowHigh; ++t) {
                const int32_t count = histogram[slot][t][k];
                n += count;
                // The product in double: with a 32-bit pulse count, time x count of one bin
                // can pass the 32-bit range (1023 x 2,100,000).
                sum += static_cast<double>(t) * static_cast<double>(count);
            }
            const float mean = n == 0 ? 0.0f : static_cast<float>((sum * bin) / n);
            means[slot][k] = mean;
            double spread = 0.0;
            for (int t = windowLow; t <= windowHigh; ++t) {
                const double deviation =
                    static_cast<double>(mean) - static_cast<double>(static_cast<float>(t) * bin);
                spread += deviation * deviation * histogram[slot][t][k];
            }
            rmss[slot][k] = n == 0 ? 0.0f : static_cast<float>(std::sqrt(spread / n));
        }
    }
    return true;
}

void CCrate::TimeVsDac() {
    PrepareTdc();
    timeStorage[0]->Clear();
    rmsStorage[0]->Clear();
    timeStorage[1]->Clear();
    rmsStorage[1]->Clear();

    ProgramThresholdModule();

    SetFirstDac(codeMin);
    currentCode = codeMin;
    ReportStart(PointsUp(codeMin, codeMax, codeStep, INT16_MIN), pulses);

    float mean1[16];
    float mean2[16];
    float rms1[16];
    float rms2[16];
    while (currentCode <= codeMax) {
        if (StopRequested()) {
            return;
        }
        ArmPoint();

        if (!TimeStatistics(mean1, mean2, rms1, rms2)) {
            return;
        }
        timeStorage[0]->Append(currentCode, mean1);
        timeStorage[1]->Append(currentCode, mean2);
        rmsStorage[0]->Append(currentCode, rms1);
        rmsStorage[1]->Append(currentCode, rms2);
        dataReady = true;
        ReportPoint(currentCode);
        if (!StepCode(currentCode, codeStep)) {
            break;
        }
    }
}

}  // namespace stand_crate
