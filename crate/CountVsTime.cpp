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
    generator->SetDac1Both(currentCode);

    for (int32_t pulse = 0; pulse < pulses; ++pulse) {
        if (stop) {
            return;
        }
        tdc->Clear();
        generator->Fire();
        tdc->ReadHeader();
        // A time beyond the histogram (double-word format) has no bin and is dropped.
        for (int i = 0; i < 64 && tdc->ReadFifoHit(); ++i) {
            EnterHit(tdc->HitChannel(), tdc->HitTime());
        }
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
    done = true;
}

}  // namespace stand_crate
