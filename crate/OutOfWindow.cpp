// Counts of hits outside the time window per channel, over the generator DAC code or the
// threshold code; and the pulse burst.
#include "crate/CCrate.h"
#include "crate/ScanPoints.h"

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

    int slot1[16];
    int slot2[16];
    ScanPoints(
        CodeWalk{codeMin, codeMax, codeStep, false, ScanQuantity::kDacCode}, currentCode,
        [this, &slot1, &slot2](int16_t) {
            // A stop keeps the counts so far, and the point is stored as any other.
            CountOutOfWindow(slot1, slot2);
            return true;
        },
        [this, &slot1, &slot2](int16_t code) {
            // Only a slot with out-of-window hits at this code gets a row.
            if (AnyCount(slot1)) {
                countStorage[0]->Append(code, slot1);
            }
            if (AnyCount(slot2)) {
                countStorage[1]->Append(code, slot2);
            }
        });
}

void CCrate::ScanThresholds(bool downwards) {
    PrepareTdc();
    countStorage[0]->Clear();
    countStorage[1]->Clear();

    const CodeWalk walk =
        downwards
            ? CodeWalk{thresholdMax, thresholdMin, thresholdStep, true, ScanQuantity::kThreshold}
            : CodeWalk{thresholdMin, thresholdMax, thresholdStep, false, ScanQuantity::kThreshold};
    int16_t h = walk.first;
    int slot1[16];
    int slot2[16];
    ScanPoints(
        walk, h,
        [this, &slot1, &slot2](int16_t threshold) {
            generator->SetDac2Both(threshold);
            // A stop keeps the counts so far, and the point is stored as any other.
            CountOutOfWindow(slot1, slot2);
            return true;
        },
        [this, &slot1, &slot2](int16_t threshold) {
            // Every point gets both rows, also when the stop flag cut its counting short.
            countStorage[0]->Append(threshold, slot1);
            countStorage[1]->Append(threshold, slot2);
        });
}

void CCrate::OutOfWindowVsThresholdUp() {
    ScanThresholds(false);
}

void CCrate::OutOfWindowVsThresholdDown() {
    ScanThresholds(true);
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
