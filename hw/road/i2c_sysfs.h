#pragma once
// What the kernel says in sysfs about the i2c adapters and the LM78's ISA
// driver, read under a root directory (the machine's "/", or a fixture).

#include <filesystem>
#include <optional>
#include <string>

namespace kelvane::hw::road {

struct I2cAdapter {
    int number = -1;   // N of /dev/i2c-N
    std::string name;  // "SMBus PIIX4 adapter at 5f00"
};

// The lowest-numbered adapter whose name ends in " at 5f00" (any case), as
// i2c-piix4 names the host at 0x5F00; from /sys/bus/i2c/devices/i2c-*/name
// or /sys/class/i2c-adapter/*/name.
std::optional<I2cAdapter> FindHostAdapter(const std::filesystem::path& root);

// The name of adapter N, when sysfs has one.
std::optional<std::string> AdapterName(const std::filesystem::path& root, int number);

// Whether a kernel driver is bound to the LM78 at ISA base 0x290 (the lm78
// driver's platform device lm78.656), and so owns ports 0x295-0x296.
bool KernelDriverOwnsLm78(const std::filesystem::path& root);

}  // namespace kelvane::hw::road
