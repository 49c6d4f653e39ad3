// Decoding one full event through the double-hit filter: the count and time scans do this
// once per pulse, so it bounds how fast a scan can read the TDC's event buffer.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "camac/CamTdc.h"

namespace {

void BM_NextHitFullEvent(benchmark::State& state) {
    tdc3377_module::CamTdc tdc(21);
    // 32 channels with two hits each, 200 counts apart: every word is accepted.
    uint16_t words[64];
    for (int channel = 0; channel < 32; ++channel) {
        words[2 * channel] = static_cast<uint16_t>((channel << 10) | 100);
        words[2 * channel + 1] = static_cast<uint16_t>((channel << 10) | 300);
    }
    tdc.SetEventBufferForTest(words, 64);
    long hits = 0;
    for (auto _ : state) {
        tdc3377_module::CamTdc::ResetHitFilter();
        for (int i = 0; i < 64 && tdc.NextHit(i); ++i) {
            hits += tdc.HitTime() > 0 ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 63);
}
BENCHMARK(BM_NextHitFullEvent);

}  // namespace
