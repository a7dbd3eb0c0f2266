// SPDX-License-Identifier: MIT
#pragma once
// The hwmon road as the monitor's ports: the hwmon front, and the kernel's
// SMBus behind it for the chips it reads itself there. Owns both.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "hw/hwmon/hwmon_road.h"
#include "hw/kernel/i2c_dev_bus.h"
#include "io/ports.h"

namespace kelvane::hw::road {

class HwmonBackend final : public io::PortBackend {
public:
    // The calls must outlive the backend; `bus` may be null.
    HwmonBackend(hwmon::LibsensorsCalls& calls, const hwmon::UserSensors& user,
                 std::ostream& diagnostics, std::unique_ptr<kernel::I2cDevBus> bus,
                 hwmon::HwmonRoadOptions options)
        : bus_(std::move(bus)), road_(calls, user, diagnostics, WithBus(options, bus_.get())) {}

    const hwmon::HwmonRoad& Road() const { return road_; }

    std::uint8_t ReadPortByte(std::uint16_t port) override {
        return road_.Ports().ReadPortByte(port);
    }
    void WritePortByte(std::uint16_t port, std::uint8_t value) override {
        road_.Ports().WritePortByte(port, value);
    }
    void Sleep(std::uint32_t milliseconds) override { road_.Ports().Sleep(milliseconds); }
    std::string NoAnswerReason(io::Chip chip) const override {
        return road_.Ports().NoAnswerReason(chip);
    }
    std::string SourceName(io::Chip chip) const override { return road_.Ports().SourceName(chip); }
    std::string SourceDescription(io::Chip chip) const override {
        return road_.Ports().SourceDescription(chip);
    }

private:
    static hwmon::HwmonRoadOptions WithBus(hwmon::HwmonRoadOptions options,
                                           kernel::I2cDevBus* bus) {
        options.fallback = bus;
        return options;
    }

    std::unique_ptr<kernel::I2cDevBus> bus_;
    hwmon::HwmonRoad road_;
};

}  // namespace kelvane::hw::road
