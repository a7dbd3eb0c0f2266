// SPDX-License-Identifier: MIT
#pragma once
// Host sensors for tests: a fixed list whose readings the test sets, and a
// count of how often each was read (each read is one conversion of a chip
// that follows it). The board reads them on the monitor's bus thread while
// the test sets and counts them on its own.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/panel/host_sensors.h"

namespace kelvane::testing {

class FakeHostSensors final : public sim::panel::HostSensorSource {
public:
    std::size_t Add(std::string chip, std::string label, std::optional<double> celsius) {
        const std::lock_guard lock(mutex_);
        sensors_.push_back({std::move(chip), std::move(label)});
        values_.push_back(celsius);
        reads_.push_back(0);
        return sensors_.size() - 1;
    }
    void Set(std::size_t index, std::optional<double> celsius) {
        const std::lock_guard lock(mutex_);
        values_.at(index) = celsius;
    }
    int Reads(std::size_t index) const {
        const std::lock_guard lock(mutex_);
        return reads_.at(index);
    }

    const std::vector<sim::panel::HostSensor>& Sensors() const override { return sensors_; }
    std::optional<double> Read(std::size_t index) override {
        const std::lock_guard lock(mutex_);
        if (index >= values_.size()) return std::nullopt;
        ++reads_[index];
        return values_[index];
    }

private:
    mutable std::mutex mutex_;
    std::vector<sim::panel::HostSensor> sensors_;  // set before any read: read unguarded
    std::vector<std::optional<double>> values_;
    std::vector<int> reads_;
};

}  // namespace kelvane::testing
