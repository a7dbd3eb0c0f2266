// SPDX-License-Identifier: MIT
#pragma once
// The machine's temperature inputs through libsensors, with the system's
// configuration as `sensors` reads it (/etc/sensors3.conf, /etc/sensors.d:
// labels, ignore, compute). A configuration that does not parse is told in
// one line naming the file, and the library then starts without one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hw/hwmon/libsensors_calls.h"
#include "hw/hwmon/sensor_facts.h"

namespace kelvane::hw::hwmon {

struct OpenOutcome {
    bool started = false;
    std::string configProblem = {};  // one line for the user, when the configuration did not parse
    int failure = 0;                 // libsensors' error, when it could not start at all
};

struct Reading {
    std::optional<double> celsius = std::nullopt;
    int error = 0;  // libsensors' (negative) error when there is none
};

// "its file is gone (driver unloaded?)", for a libsensors read error.
std::string ReadFailureWords(int error);

class HwmonSensors {
public:
    explicit HwmonSensors(LibsensorsCalls& calls);
    ~HwmonSensors();
    HwmonSensors(const HwmonSensors&) = delete;
    HwmonSensors& operator=(const HwmonSensors&) = delete;

    // Starts the library afresh (after a cleanup, when it ran) and reads
    // every temperature input once.
    OpenOutcome Open();
    void Close();

    const TemperatureInputs& Inputs() const { return inputs_; }
    Reading Read(std::size_t input);
    // The input named "CHIP/FEATURE" exactly, as Open found it.
    std::optional<std::size_t> Find(std::string_view name) const;
    // The inputs named by a user: libsensors' chip name with its wildcards
    // ("k10temp-*") and a feature ("temp1"), or its label; in the list's
    // order. Fails (nullopt) when the chip name does not parse.
    std::optional<std::vector<std::size_t>> Matching(std::string_view chipPattern,
                                                     std::string_view feature);

private:
    struct Handle {
        const sensors_chip_name* chip;  // the library's until cleanup
        int subfeature;
    };
    void ReadInputs();

    LibsensorsCalls& calls_;
    bool started_ = false;
    TemperatureInputs inputs_;
    std::vector<Handle> handles_;  // parallel to inputs_
};

}  // namespace kelvane::hw::hwmon
