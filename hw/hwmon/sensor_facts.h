// SPDX-License-Identifier: MIT
#pragma once
// What the machine's hwmon drivers offer, as plain facts: one entry per
// temperature input, read once at start. The source rule works on these
// alone, so that it can be tried on any machine's list.

#include <optional>
#include <string>
#include <vector>

namespace kelvane::hw::hwmon {

// How a chip is attached, as libsensors names the bus in a chip's name.
enum class Bus { kI2c, kIsa, kPci, kVirtual, kAcpi, kOther };

struct TemperatureInput {
    std::string chip = {};    // "nct6798-isa-0290", as libsensors prints it
    std::string prefix = {};  // the hwmon device's name: "nct6798"
    std::string driver = {};  // the kernel driver bound to its device: "nct6775"
    Bus bus = Bus::kOther;
    int busNumber = 0;         // the i2c adapter's N, for kI2c
    int address = 0;           // the i2c address, the ISA base, ...
    std::string adapter = {};  // the i2c adapter's name: "SMBus PIIX4 adapter at 5f00"
    std::string feature = {};  // "temp1"
    std::string label = {};    // as the configuration labels it, else the driver's
    std::optional<int> sensorType = std::nullopt;  // tempN_type, where the driver gives it
    // The reading at start in degrees Celsius, or why there is none.
    std::optional<double> celsius = std::nullopt;
    std::string readFailure = {};  // "I/O error" etc., when celsius is empty

    // "nct6798-isa-0290/temp1"
    std::string Name() const { return chip + "/" + feature; }
};

using TemperatureInputs = std::vector<TemperatureInput>;

}  // namespace kelvane::hw::hwmon
