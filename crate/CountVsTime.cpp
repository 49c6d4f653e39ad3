// Histogram of hit times per channel at one generator setting, read through the FIFO.
#include "crate/CCrate.h"

namespace stand_crate {

void CCrate::CountVsTime() {
    done = false;
    const float bin = tdc->TimeBinNs();
    PrepareTdc();
    histogramStorage[0]->Clear();
    histogramStorage[1]->Clear();
    ZeroHistograms();

    generator->SetDac2Both(thresholdCode);
    SetFirstDac(currentCode);
    ReportStart(1, pulses);

    // A time beyond the histogram (double-word format) has no bin and is dropped.
    const bool measured = PulsesByFifo(
        FifoArming::kClear,
        [this](int slot, int channel, int32_t time) { EnterHit(slot, channel, time); });
    if (!measured) {
        return;
    }

    for (int t = 0; t < 1024; ++t) {
        const float key = static_cast<float>(t) * bin;
        for (int slot = 0; slot < 2; ++slot) {
            int sum = 0;
            for (int k = 0; k < 16; ++k) {
                sum += histogram[slot][t][k];
            }
            if (sum != 0) {
                histogramStorage[slot]->Append(key, histogram[slot][t]);
            }
        }
    }
    // The one point of this measurement: every row is known only now.
    ReportPoint(currentCode);
    done = true;
}

}  // namespace stand_crate
