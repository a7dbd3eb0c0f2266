// SPDX-License-Identifier: MIT
#pragma once
// The last hour of samples, in memory that never grows: the oldest sample
// gives way to the newest once the ring is full.

#include <cstddef>
#include <optional>
#include <vector>

#include "history/sample.h"

namespace kelvane::history {

// An hour of polls, one every 3 s.
inline constexpr std::size_t kHourOfTicks = 1200;

// The lowest, highest and mean of one reading over the samples that have
// it; a sample without an answer counts in none of them.
struct Summary {
    std::size_t readings = 0;    // samples with an answer
    std::size_t gaps = 0;        // samples without one
    std::size_t aboveLimit = 0;  // samples above their limit
    std::optional<int> lowest;
    std::optional<int> highest;
    std::optional<double> mean;
};

class Ring {
public:
    explicit Ring(std::size_t capacity = kHourOfTicks);

    void Push(const Sample& sample);
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return slots_.size(); }
    bool Empty() const { return size_ == 0; }
    // 0 is the oldest sample held, Size() - 1 the newest.
    const Sample& operator[](std::size_t index) const;
    const Sample& Newest() const { return (*this)[size_ - 1]; }

    Summary Summarise(Sensor sensor) const;

private:
    std::vector<Sample> slots_;  // sized once
    std::size_t first_ = 0;      // the oldest sample's slot
    std::size_t size_ = 0;
};

}  // namespace kelvane::history
