// Hit counts inside the time window per channel, for each generator DAC code.
#include "crate/CCrate.h"

namespace stand_crate {

void CCrate::CountVsDac() {
    done = false;
    PrepareTdc();
    countStorage[0]->Clear();
    countStorage[1]->Clear();

    ProgramThresholdModule();

    generator->SetDac1Both(codeMin);
    currentCode = codeMin;

    int slot1[16];
    int slot2[16];
    while (currentCode <= codeMax) {
        if (stop) {
            return;
        }
        for (int k = 0; k < 16; ++k) {
            slot1[k] = 0;
            slot2[k] = 0;
        }
        ArmPoint();

        for (int32_t pulse = 0; pulse < pulses; ++pulse) {
            if (stop) {
                return;
            }
            tdc->Clear();
            generator->Fire();
            tdc->ReadEvent();
            for (int i = 0; i < 64 && tdc->NextHit(i); ++i) {
                const int32_t t = tdc->HitTime();
                if (t >= windowLow && t <= windowHigh) {
                    CountHit(tdc->HitChannel(), slot1, slot2);
                }
            }
        }
        countStorage[0]->Append(currentCode, slot1);
        countStorage[1]->Append(currentCode, slot2);
        dataReady = true;
        if (!StepCode(currentCode, codeStep)) {
            break;
        }
    }
    done = true;
}

}  // namespace stand_crate
