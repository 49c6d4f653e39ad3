// Mean and RMS hit time per channel, for each code of the delay unit on the parallel port.
#include "crate/CCrate.h"
#include "crate/ScanPoints.h"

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

    TimePoint point;
    int32_t d = codeMin;
    ScanPoints(
        DelayWalk{codeMin, codeMax, codeStep, ScanQuantity::kDelayCode}, d,
        [this, &point](int32_t code) {
            const auto loaded = static_cast<short>(static_cast<int16_t>(code));
            delay->SetDelay(loaded, 1);
            delay->SetDelay(loaded, 2);
            delay->SetTap(loaded);
            delay->Load();
            return TimeStatistics(point.mean[0], point.mean[1], point.rms[0], point.rms[1]);
        },
        [this, &point](int32_t code) { StoreTimes(code, point); });
}

}  // namespace stand_crate
