// Mean and RMS hit time per channel, for each code of the delay unit on the parallel port.
#include "crate/CCrate.h"

namespace stand_crate {

void CCrate::TimeVsDelay() {
    PrepareTdc();
    CheckDelayUnit();
    timeStorage[0]->Clear();
    rmsStorage[0]->Clear();
    timeStorage[1]->Clear();
    rmsStorage[1]->Clear();

    // The generator's own second DAC carries the threshold; its first DAC stays at 0, so
    // the pulses reach the chips through the delay unit.
    generator->SetDac2Both(thresholdCode);
    SetFirstDac(0);
    delay->Idle();
    ReportStart(PointsUp(codeMin, codeMax, codeStep, INT32_MIN), pulses);

    float mean1[16];
    float mean2[16];
    float rms1[16];
    float rms2[16];
    // A 32-bit delay code: the scan ends after codeMax instead of wrapping.
    for (int32_t d = codeMin; d <= codeMax; d += codeStep) {
        if (StopRequested()) {
            return;
        }
        const auto code = static_cast<short>(static_cast<int16_t>(d));
        delay->SetDelay(code, 1);
        delay->SetDelay(code, 2);
        delay->SetTap(code);
        delay->Load();

        if (!TimeStatistics(mean1, mean2, rms1, rms2)) {
            return;
        }
        timeStorage[0]->Append(d, mean1);
        timeStorage[1]->Append(d, mean2);
        rmsStorage[0]->Append(d, rms1);
        rmsStorage[1]->Append(d, rms2);
        ReportPoint(d);
    }
}

}  // namespace stand_crate
