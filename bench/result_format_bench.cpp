// Formatting result rows: a long scan writes one row per point and slot.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "storage/Storage.h"

namespace {

void BM_FormatFloatRow(benchmark::State& state) {
    storage_block::struct_template<int, float> row;
    row.key = 40;
    for (int i = 0; i < 16; ++i) {
        // The values run from 150.0 to 155.55 (i = 15), so the fractions differ from one value to
        // the next.
        row.values[i] = 150.0f + 0.37f * static_cast<float>(i);
    }
    // The strings are discarded, so their lengths are summed and handed to DoNotOptimize; with no
    // used result the compiler could drop the formatting.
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

// Writing the count file of a 32,768-point scan: formatting and the file's system calls.
void BM_WriteCountFile(benchmark::State& state) {
    storage_block::Storage<int, int> counts;
    int values[16];
    // The points are appended before the timed loop, so only Write is measured.
    for (int key = 0; key < 32768; ++key) {
        for (int i = 0; i < 16; ++i) {
            // The remainder keeps the counts within 0 to 1000: key 200 with i = 3 gives 1439 %
            // 1001 = 438.
            values[i] = (key * 7 + i * 13) % 1001;
        }
        counts.Append(key, values);
    }
    const std::string path = "pelorin_bench_counts.txt";
    for (auto _ : state) {
        if (!counts.Write(path.c_str())) {
            // SkipWithError does not leave the loop by itself, so the break has to follow it.
            state.SkipWithError("the file could not be written");
            break;
        }
    }
    // Reached after a failed write too, because the break lands here.
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 32768);
}
BENCHMARK(BM_WriteCountFile)->Unit(benchmark::kMillisecond);

}  // namespace
