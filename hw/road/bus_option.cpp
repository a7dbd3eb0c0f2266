// SPDX-License-Identifier: MIT
#include "hw/road/bus_option.h"

#include <cerrno>
#include <charconv>

namespace kelvane::hw::road {
namespace {
// The kernel numbers i2c adapters below 2^20 (their device minors).
constexpr int kAdapterLimit = 1 << 20;
constexpr std::string_view kI2cDevPrefix = "i2c-dev:";
}  // namespace

Result<BusChoice> ParseBusOption(std::string_view value) {
    if (value == "auto") return BusChoice{.mode = BusChoice::Mode::kAuto};
    if (value == "ports") return BusChoice{.mode = BusChoice::Mode::kPorts};
    if (value == "hwmon") return BusChoice{.mode = BusChoice::Mode::kHwmon};
    if (!value.starts_with(kI2cDevPrefix)) return Error(EINVAL);
    // For "i2c-dev:7" this leaves "7", and the choice returned names adapter 7. The other modes
    // leave adapter at -1.
    const std::string_view digits = value.substr(kI2cDevPrefix.size());
    // Digits only: no sign, no space, no base prefix.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return Error(EINVAL);
    }
    int adapter = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), adapter);
    // Digits alone may still be too many for an int, which from_chars reports as an error instead
    // of wrapping: "99999999999" fails that way. Of the numbers that fit, 1048575 is the last
    // accepted and 1048576 is refused.
    if (error != std::errc() || end != digits.data() + digits.size() || adapter >= kAdapterLimit) {
        return Error(EINVAL);
    }
    return BusChoice{.mode = BusChoice::Mode::kI2cDev, .adapter = adapter};
}

}  // namespace kelvane::hw::road
