// The program's own work per pulse: the real crate code, its count scan and its time
// statistics, against a controller library that answers at no cost. Every pulse returns the
// same event of a given number of hits, all inside the time window.
//
// Pulse/hits:H/pulses:P runs one count-scan point of P pulses of H hits per iteration and
// reports the time per pulse; TimePoint/hits:H/pulses:P one time-scan point. The names
// under Callgrind/ run a fixed number of iterations, for bench/callgrind_per_pulse.sh.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/stand/FreeStand.h"
#include "camac/Camac_73a.h"
#include "crate/CCrate.h"

namespace {

using stand_crate::CCrate;

struct BenchCrate {
    CCrate* crate = nullptr;
    stand_crate::CountStorage counts[2];
    stand_crate::TimeStorage means[2];
    stand_crate::TimeStorage spreads[2];
    stand_crate::HistogramStorage histograms[2];
};

// The crate of the process, connected to the no-cost library and set for one-point scans.
CCrate& Crate() {
    static BenchCrate* bench = [] {
        camac_controller::CamacSetLibraryName(PELORIN_FREE_STAND_FILE);
        auto* b = new BenchCrate;
        b->crate = new CCrate;
        stand_crate::CountStorage* counts[2] = {&b->counts[0], &b->counts[1]};
        stand_crate::TimeStorage* means[2] = {&b->means[0], &b->means[1]};
        stand_crate::TimeStorage* spreads[2] = {&b->spreads[0], &b->spreads[1]};
        stand_crate::HistogramStorage* histograms[2] = {&b->histograms[0], &b->histograms[1]};
        b->crate->SetCountStorages(counts);
        b->crate->SetTimeStorages(means);
        b->crate->SetRmsStorages(spreads);
        b->crate->SetHistogramStorages(histograms);
        b->crate->codeMin = 0;
        b->crate->codeMax = 0;
        b->crate->codeStep = 1;
        b->crate->windowLow = 0;
        b->crate->windowHigh = 1000;
        return b;
    }();
    return *bench->crate;
}

// An event of hits on distinct channels in rising order, spread over both slots, at times
// inside the window.
void PlaceEvent(int hits) {
    unsigned short words[32];
    for (int i = 0; i < hits; ++i) {
        const int channel = i * 32 / hits;
        words[i] = static_cast<unsigned short>((channel << 10) | (120 + 3 * i));
    }
    free_stand_set_event(words, hits);
}

// Runs the one-point scan procedure per iteration, the hits and pulses of the arguments, and
// reports the time per pulse.
template <void (CCrate::*Scan)()>
void OnePointScan(benchmark::State& state) {
    CCrate& crate = Crate();
    PlaceEvent(static_cast<int>(state.range(0)));
    crate.pulses = static_cast<int32_t>(state.range(1));
    crate.SetStop(false);
    for (auto _ : state) {
        (crate.*Scan)();
    }
    state.counters["per_pulse"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(crate.pulses),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Pulse(benchmark::State& state) {
    OnePointScan<&CCrate::CountVsDac>(state);
}

void TimePoint(benchmark::State& state) {
    OnePointScan<&CCrate::TimeVsDac>(state);
}

BENCHMARK(Pulse)
    ->ArgNames({"hits", "pulses"})
    ->ArgsProduct({{0, 1, 10, 20, 32}, {1000}})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(TimePoint)
    ->ArgNames({"hits", "pulses"})
    ->ArgsProduct({{10, 32}, {100}})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One iteration each: fixed work for an instruction count.
BENCHMARK(Pulse)
    ->Name("Callgrind/Pulse")
    ->ArgNames({"hits", "pulses"})
    ->ArgsProduct({{0, 1, 10, 20, 32}, {1000, 2000}})
    ->Iterations(1);
// One point and two: their difference is a point's cost after the first.
BENCHMARK(TimePoint)
    ->Name("Callgrind/TimePoint")
    ->ArgNames({"hits", "pulses"})
    ->ArgsProduct({{10, 32}, {100}})
    ->Iterations(1);
BENCHMARK(TimePoint)
    ->Name("Callgrind/TimePoint")
    ->ArgNames({"hits", "pulses"})
    ->ArgsProduct({{10, 32}, {100}})
    ->Iterations(2);

}  // namespace
