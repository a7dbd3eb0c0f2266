// SPDX-License-Identifier: MIT
#pragma once
// kelvane's --bus option: which road leads to the sensors.

#include <string>
#include <string_view>

#include "hw/result.h"

namespace kelvane::hw::road {

struct BusChoice {
    enum class Mode {
        kAuto,    // the kernel's adapter for the host where there is one, else the ports
        kI2cDev,  // /dev/i2c-N, whatever the adapter
        kPorts,   // the direct ports, unless a kernel driver owns them
        kHwmon,   // the kernel's hwmon drivers (libsensors) alone
    };
    Mode mode = Mode::kAuto;
    int adapter = -1;  // N, for kI2cDev
    // --sys-sensor, --cpu-sensor: libsensors' CHIP/FEATURE; empty for the rule's.
    std::string sysSensor = {};
    std::string cpuSensor = {};

    friend bool operator==(const BusChoice&, const BusChoice&) = default;
};

// "auto", "ports", "hwmon" or "i2c-dev:N" (N a decimal adapter number); anything
// else fails with EINVAL.
Result<BusChoice> ParseBusOption(std::string_view value);

}  // namespace kelvane::hw::road
