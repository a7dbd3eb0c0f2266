#pragma once
// kelvane's --bus option: which road leads to the sensors.

#include <optional>
#include <string_view>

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

// "auto", "ports" or "i2c-dev:N" (N a decimal adapter number); else nothing.
std::optional<BusChoice> ParseBusOption(std::string_view value);

}  // namespace kelvane::hw::road
