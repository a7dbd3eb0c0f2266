// SPDX-License-Identifier: MIT
#pragma once
// The soak's one source of chance: splitmix64, the same sequence for the
// same seed on every compiler and library, so a printed seed replays a run.

#include <cstdint>

namespace kelvane::soak {

class SoakRandom {
public:
    explicit SoakRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0); the bias of the modulo is far below what matters here.
    int Below(int n) { return int(Next() % std::uint64_t(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // True once in `n` draws, on average.
    bool OneIn(int n) { return Below(n) == 0; }

private:
    std::uint64_t state_;
};

}  // namespace kelvane::soak
