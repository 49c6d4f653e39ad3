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

    int counts[2][16];
    while (currentCode <= codeMax) {
        if (StopRequested()) {
            return;
        }
        for (auto& slot : counts) {
            for (int& count : slot) {
                count = 0;
            }
        }
        ArmPoint();

        const int32_t low = windowLow;
        const int32_t high = windowHigh;
        const bool measured = PulsesByBlock([&counts, low, high](int slot, int channel, int32_t t) {
            if (t >= low && t <= high) {
                ++counts[slot][channel];
            }
        });
        if (!measured) {
            return;
        }
        countStorage[0]->Append(currentCode, counts[0]);
        countStorage[1]->Append(currentCode, counts[1]);
        dataReady = true;
        ReportPoint(currentCode);
        if (!StepCode(currentCode, codeStep)) {
            break;
        }
    }
    done = true;
}

}  // namespace stand_crate
