// Counts of hits outside the time window per channel, over the generator DAC code or the
// threshold code; and the pulse burst.
#include "crate/CCrate.h"

namespace stand_crate {

namespace {

// Pulses of one burst.
constexpr int32_t kBurstPulses = 1000000;

bool AnyCount(const int counts[16]) {
    int sum = 0;
    for (int k = 0; k < 16; ++k) {
        sum += counts[k];
    }
    return sum != 0;
}

}  // namespace

void CCrate::CountOutOfWindow(int slot1[16], int slot2[16]) {
    for (int k = 0; k < 16; ++k) {
        slot1[k] = 0;
        slot2[k] = 0;
    }
    SetFirstDac(currentCode);
    int* counts[2] = {slot1, slot2};
    const int32_t low = windowLow;
    const int32_t high = windowHigh;
    // A stop keeps the counts gathered so far.
    PulsesByFifo(FifoArming::kClearAndEnable,
                 [&counts, low, high](int slot, int channel, int32_t t) {
                     // The window ends belong to the window.
                     if (t > high || t < low) {
                         ++counts[slot][channel];
                     }
                 });
}

void CCrate::OutOfWindowVsDac() {
    PrepareTdc();
    countStorage[0]->Clear();
    countStorage[1]->Clear();
    generator->SetDac2Both(thresholdCode);
    currentCode = codeMin;
    ReportStart(PointsUp(codeMin, codeMax, codeStep, INT16_MIN), pulses);

    int slot1[16];
    int slot2[16];
    while (currentCode <= codeMax) {
        if (StopRequested()) {
            return;
        }
        CountOutOfWindow(slot1, slot2);
        // Only a slot with out-of-window hits at this code gets a row.
        if (AnyCount(slot1)) {
            countStorage[0]->Append(currentCode, slot1);
        }
        if (AnyCount(slot2)) {
            countStorage[1]->Append(currentCode, slot2);
        }
        ReportPoint(currentCode);
        if (!StepCode(currentCode, codeStep)) {
            break;
        }
    }
}

void CCrate::CountAtThreshold(int16_t h) {
    int slot1[16];
    int slot2[16];
    generator->SetDac2Both(h);
    CountOutOfWindow(slot1, slot2);
    // Every point gets both rows, also when the stop flag cut its counting short.
    countStorage[0]->Append(h, slot1);
    countStorage[1]->Append(h, slot2);
    ReportPoint(h);
}

void CCrate::OutOfWindowVsThresholdUp() {
    PrepareTdc();
    countStorage[0]->Clear();
    countStorage[1]->Clear();

    int16_t h = thresholdMin;
    ReportStart(PointsUp(thresholdMin, thresholdMax, thresholdStep, INT16_MIN), pulses);
    while (h <= thresholdMax) {
        if (StopRequested()) {
            return;
        }
        CountAtThreshold(h);
        if (!StepCode(h, thresholdStep)) {
            break;
        }
    }
}

void CCrate::OutOfWindowVsThresholdDown() {
    PrepareTdc();
    countStorage[0]->Clear();
    countStorage[1]->Clear();

    int16_t h = thresholdMax;
    ReportStart(PointsDown(thresholdMax, thresholdMin, thresholdStep, INT16_MAX), pulses);
    while (h >= thresholdMin) {
        if (StopRequested()) {
            return;
        }
        CountAtThreshold(h);
        if (!StepCode(h, -static_cast<int>(thresholdStep))) {
            break;
        }
    }
}

void CCrate::PulseBurst() {
    PrepareTdc();
    generator->SetDac2Both(thresholdCode);
    SetFirstDac(currentCode);
    ReportStart(1, kBurstPulses);
    // No readout and nothing stored; a stop request ends the burst before its next pulse.
    for (uint32_t pulse = 0; pulse < static_cast<uint32_t>(kBurstPulses); ++pulse) {
        if (StopRequested()) {
            return;
        }
        generator->Fire();
        ReportPulses(static_cast<int32_t>(pulse + 1));
    }
    ReportPoint(currentCode);
}

}  // namespace stand_crate
