// Random numbers of the simulated stand: a 64-bit splitmix generator and a near-Gaussian made
// of integer sums only, so that a run gives the same numbers on every system and compiler.
#pragma once

#include <cstdint>

namespace pelorin_sim {

// A chance, decided in two steps so that most decisions take one byte of a draw: a byte
// below byteBelow (of 256) first, and only then a 32-bit draw below thenBelow (of 2^32).
// Together they happen with the chance given to Of.
struct Chance {
    uint32_t byteBelow = 0;
    uint64_t thenBelow = 0;

    // fraction in units of 2^-32, at most 2^32 (certain).
    static Chance Of(uint64_t fraction) {
        Chance c;
        if (fraction == 0) {
            return c;
        }
        const uint64_t scaled = (fraction > (uint64_t{1} << 32) ? uint64_t{1} << 32 : fraction)
                                << 8;
        c.byteBelow = static_cast<uint32_t>((scaled + 0xFFFFFFFFU) >> 32);
        c.thenBelow = scaled / c.byteBelow;
        return c;
    }
};

class Random {
  public:
    explicit Random(uint64_t seed = 0) : state(seed) {}

    void Seed(uint64_t seed) {
        state = seed;
        bytes = 0;
    }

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

    // Near-Gaussian deviate from one 64-bit draw: twice the sum of its four 16-bit parts,
    // less the mean. Odd integers from -262140 to 262140 (3.46 standard deviations), with
    // standard deviation kNormalSigma.
    int64_t Normal() {
        const uint64_t r = Next();
        // Two pairs summed side by side in the two halves, then the halves.
        const uint64_t pairs = (r & 0x0000FFFF0000FFFFULL) + ((r >> 16) & 0x0000FFFF0000FFFFULL);
        const int64_t sum = static_cast<int64_t>((pairs & 0xFFFFFFFFU) + (pairs >> 32));
        return 2 * sum - kNormalMax;
    }
    static constexpr int64_t kNormalSigma = 75674;  // 2 * sqrt(4 * (65536^2 - 1) / 12)
    static constexpr int64_t kNormalMax = int64_t{4} * 65535;

    // The next byte of a draw: seven decisions per 64-bit draw. The bytes not yet taken sit
    // below a marker bit, so that no count is needed.
    uint32_t Byte() {
        if (bytes < 0x100) {
            bytes = (Next() >> 8) | (uint64_t{1} << 56);
        }
        const auto byte = static_cast<uint32_t>(bytes & 0xFF);
        bytes >>= 8;
        return byte;
    }

    bool Happens(const Chance& chance) {
        return Byte() < chance.byteBelow && (Next() >> 32) < chance.thenBelow;
    }

  private:
    uint64_t state;
    uint64_t bytes = 0;
};

}  // namespace pelorin_sim
