// SPDX-License-Identifier: MIT
#pragma once
// kelvane's --bus option: which road leads to the sensors.

#include <string_view>

#include "hw/result.h"

namespace kelvane::hw::road {

struct BusChoice {
    enum class Mode {
        kAuto,    // the kernel's adapter for the host where there is one, else the ports
        kI2cDev,  // /dev/i2c-N, whatever the adapter
        kPorts,   // the direct ports, unless a kernel driver owns them
    };
    Mode mode = Mode::kAuto;
    int adapter = -1;  // N, for kI2cDev

    friend bool operator==(const BusChoice&, const BusChoice&) = default;
};

// "auto", "ports" or "i2c-dev:N" (N a decimal adapter number); anything
// else fails with EINVAL.
Result<BusChoice> ParseBusOption(std::string_view value);

}  // namespace kelvane::hw::road
