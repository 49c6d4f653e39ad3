// Formatting result rows: a long scan writes one row per point and slot.
#include <benchmark/benchmark.h>

#include <string>

#include "storage/Storage.h"

namespace {

void BM_FormatFloatRow(benchmark::State& state) {
    storage_block::struct_template<int, float> row;
    row.key = 40;
    for (int i = 0; i < 16; ++i) {
        row.values[i] = 150.0f + 0.37f * static_cast<float>(i);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes += storage_block::FormatRow(row, 2).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloatRow);

void BM_FormatCountRow(benchmark::State& state) {
    storage_block::struct_template<int, int> row;
    row.key = 7;
    for (int i = 0; i < 16; ++i) {
        row.values[i] = 12 * i;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes += storage_block::FormatRow(row, 2).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatCountRow);

}  // namespace
