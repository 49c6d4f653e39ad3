// Hit counts inside the time window per channel, for each generator DAC code.
#include "crate/CCrate.h"

namespace stand_crate {

void CCrate::CountVsDac() {
    done = false;
    PrepareTdc();
    countStorage[0]->Clear();
    countStorage[1]->Clear();

    ProgramThresholdModule();

    SetFirstDac(codeMin);
    currentCode = codeMin;
    ReportStart(PointsUp(codeMin, codeMax, codeStep, INT16_MIN), pulses);

    int counts[32];  // slot 1's channels, then slot 2's
    while (currentCode <= codeMax) {
        if (StopRequested()) {
            return;
        }
        for (int& count : counts) {
            count = 0;
        }
        ArmPoint();

        const Window window(windowLow, windowHigh);
        const bool measured = PulsesByBlock([&counts, window](int32_t tdcChannel, int32_t t) {
            if (window.Holds(t)) {
                ++counts[static_cast<uint32_t>(tdcChannel)];
            }
        });
        if (!measured) {
            return;
        }
        countStorage[0]->Append(currentCode, counts);
        countStorage[1]->Append(currentCode, counts + 16);
        dataReady = true;
        ReportPoint(currentCode);
        if (!StepCode(currentCode, codeStep)) {
            break;
        }
    }
    done = true;
}

}  // namespace stand_crate
