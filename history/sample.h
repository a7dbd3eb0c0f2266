// SPDX-License-Identifier: MIT
#pragma once
// One poll's worth of what the monitor knows: each reading (or none), its
// limit and whether it was above it, and when. Plain values, no Qt, no
// window: the history, the log and the textfile all take this.

#include <chrono>
#include <optional>
#include <string>

namespace kelvane::history {

using WallTime = std::chrono::system_clock::time_point;

struct Reading {
    std::optional<int> celsius;  // nothing: the chip gave no answer
    std::optional<int> limit;    // nothing: no limit in force
    bool over = false;           // strictly above the limit
};

struct Sample {
    WallTime time;
    Reading system;
    Reading cpu;
};

// Where each reading comes from, as the road names it ("LM78",
// "coretemp-isa-0000/temp1"); the same for the whole run.
struct Sources {
    std::string system;
    std::string cpu;
};

// The two sensors, in the order every output lists them.
enum class Sensor { kSystem, kCpu };

inline const Reading& ReadingOf(const Sample& sample, Sensor sensor) {
    return sensor == Sensor::kSystem ? sample.system : sample.cpu;
}

}  // namespace kelvane::history
