// Hit counts inside the time window per channel, for each generator DAC code.
#include "crate/CCrate.h"
#include "crate/ScanPoints.h"

namespace stand_crate {

void CCrate::CountVsDac() {
    done = false;
    PrepareTdc();
    countStorage[0]->Clear();
    countStorage[1]->Clear();

    ProgramThresholdModule();

    // Comes after ProgramThresholdModule, which sets a first DAC to 0 and could undo this.
    SetFirstDac(codeMin);
    int counts[32];  // slot 1's channels, then slot 2's
    const bool ended = ScanPoints(
        CodeWalk{codeMin, codeMax, codeStep, false, ScanQuantity::kDacCode}, currentCode,
        [this, &counts](int16_t) {
            for (int& count : counts) {
                count = 0;
            }
            ArmPoint();
            const Window window(windowLow, windowHigh);
            // A stop makes this false, so ScanPoints drops the partly counted point instead of
            // storing it.
            return PulsesByBlock([&counts, window](int32_t tdcChannel, int32_t t) {
                if (window.Holds(t)) {
                    ++counts[static_cast<uint32_t>(tdcChannel)];
                }
            });
        },
        [this, &counts](int16_t code) {
            countStorage[0]->Append(code, counts);
            // Slot 2's channel 3 was counted as TDC channel 19, which is entry 3 from here.
            countStorage[1]->Append(code, counts + 16);
            dataReady = true;
        });
    // After a stop done stays false, though the points stored before it remain.
    if (ended) {
        done = true;
    }
}

}  // namespace stand_crate
