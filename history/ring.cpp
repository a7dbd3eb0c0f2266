// SPDX-License-Identifier: MIT
#include "history/ring.h"

#include <algorithm>
#include <stdexcept>

namespace kelvane::history {

// Keeps the latest samples in a vector whose length is fixed here; first_ marks the oldest and
// size_ counts those held. A capacity of 0 becomes 1, because the slot arithmetic takes a
// remainder by that length.
Ring::Ring(std::size_t capacity) : slots_(std::max<std::size_t>(capacity, 1)) {}

void Ring::Push(const Sample& sample) {
    if (size_ < slots_.size()) {
        slots_[(first_ + size_++) % slots_.size()] = sample;
        return;
    }
    slots_[first_] = sample;
    // With 3 slots and first_ at 2, the new sample takes slot 2 and first_ wraps to 0.
    first_ = (first_ + 1) % slots_.size();
}

const Sample& Ring::operator[](std::size_t index) const {
    // Also catches Newest() on an empty ring, whose size_ - 1 wraps to a huge index.
    if (index >= size_) throw std::out_of_range("history ring index");
    return slots_[(first_ + index) % slots_.size()];
}

Summary Ring::Summarise(Sensor sensor) const {
    Summary summary;
    long long sum = 0;
    for (std::size_t i = 0; i < size_; ++i) {
        const Reading& reading = ReadingOf((*this)[i], sensor);
        if (reading.over) ++summary.aboveLimit;
        if (!reading.celsius) {
            ++summary.gaps;
            continue;
        }
        const int celsius = *reading.celsius;
        ++summary.readings;
        sum += celsius;
        summary.lowest = std::min(summary.lowest.value_or(celsius), celsius);
        summary.highest = std::max(summary.highest.value_or(celsius), celsius);
    }
    if (summary.readings > 0) {
        summary.mean = static_cast<double>(sum) / static_cast<double>(summary.readings);
    }
    return summary;
}

}  // namespace kelvane::history
