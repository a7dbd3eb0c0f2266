// SPDX-License-Identifier: MIT
#pragma once
// What the kernel says in sysfs about the i2c adapters, read under a root
// directory (the machine's "/", or a fixture). Who owns the ports is
// port_owners.h's.

#include <filesystem>
#include <optional>
#include <string>

namespace kelvane::hw::road {

struct I2cAdapter {
    int number = -1;   // N of /dev/i2c-N
    std::string name;  // "SMBus PIIX4 adapter at " and the base
};

// The lowest-numbered adapter whose name ends in " at " and the host's base
// in four hex digits (any case), as i2c-piix4 names its adapter for the
// host; from /sys/bus/i2c/devices/i2c-*/name
// or /sys/class/i2c-adapter/*/name.
std::optional<I2cAdapter> FindHostAdapter(const std::filesystem::path& root);

// The name of adapter N, when sysfs has one.
std::optional<std::string> AdapterName(const std::filesystem::path& root, int number);

}  // namespace kelvane::hw::road
