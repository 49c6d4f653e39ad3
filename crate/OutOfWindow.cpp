// Counts of hits outside the time window per channel, over the generator DAC code or the
// threshold code; and the pulse burst.
#include "crate/CCrate.h"

namespace stand_crate {

namespace {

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
    generator->SetDac1Both(currentCode);
    for (int32_t pulse = 0; pulse < pulses; ++pulse) {
        if (stop) {
            return;
        }
        tdc->Clear();
        tdc->Enable();
        generator->Fire();
        tdc->ReadHeader();
        for (int i = 0; i < 64 && tdc->ReadFifoHit(); ++i) {
            const int32_t t = tdc->HitTime();
            // The window ends belong to the window.
            if (t > windowHigh || t < windowLow) {
                CountHit(tdc->HitChannel(), slot1, slot2);
            }
        }
    }
}

void CCrate::OutOfWindowVsDac() {
    PrepareTdc();
    countStorage[0]->Clear();
    countStorage[1]->Clear();
    generator->SetDac2Both(thresholdCode);
    currentCode = codeMin;

    int slot1[16];
    int slot2[16];
    while (currentCode <= codeMax) {
        if (stop) {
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
}

void CCrate::OutOfWindowVsThresholdUp() {
    PrepareTdc();
    countStorage[0]->Clear();
    countStorage[1]->Clear();

    int16_t h = thresholdMin;
    while (h <= thresholdMax) {
        if (stop) {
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
    while (h >= thresholdMin) {
        if (stop) {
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
    generator->SetDac1Both(currentCode);
    // No readout, no stop check, nothing stored.
    for (uint32_t pulse = 0; pulse < 1000000u; ++pulse) {
        generator->Fire();
    }
}

}  // namespace stand_crate
