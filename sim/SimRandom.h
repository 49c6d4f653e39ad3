// Random numbers of the simulated stand: a 64-bit splitmix generator and a Gaussian made of
// integer sums only, so that a run gives the same numbers on every system and compiler.
#pragma once

#include <cstdint>

namespace pelorin_sim {

class Random {
  public:
    explicit Random(uint64_t seed = 0) : state(seed) {}

    void Seed(uint64_t seed) { state = seed; }

    uint64_t Next() {
        state += 0x9E3779B97F4A7C15ULL;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform integer in 0 .. range - 1 (range > 0).
    uint32_t Below(uint32_t range) {
        return static_cast<uint32_t>(((Next() >> 32) * static_cast<uint64_t>(range)) >> 32);
    }

    // Uniform integer in lo .. hi inclusive.
    int64_t Between(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(Below(static_cast<uint32_t>(hi - lo + 1)));
    }

    // Gaussian deviate with mean 0 and standard deviation 65536: the sum of twelve
    // uniform 16-bit numbers (three 64-bit draws) less its mean.
    int64_t Gauss() {
        int64_t sum = 0;
        for (int draw = 0; draw < 3; ++draw) {
            const uint64_t r = Next();
            sum += static_cast<int64_t>(r & 0xFFFF) + static_cast<int64_t>((r >> 16) & 0xFFFF) +
                   static_cast<int64_t>((r >> 32) & 0xFFFF) + static_cast<int64_t>(r >> 48);
        }
        return sum - 393210;  // 12 * 32767.5
    }

  private:
    uint64_t state;
};

}  // namespace pelorin_sim
