// SPDX-License-Identifier: MIT
#pragma once
// The two chosen inputs, read afresh on each poll. A read that fails is no
// reading for that poll, with its reason; an input whose chip vanished (its
// driver unloaded) is looked for again, by name, at most once a minute.

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "base/clock.h"
#include "hw/hwmon/hwmon_ports.h"
#include "hw/hwmon/hwmon_sensors.h"

namespace kelvane::hw::hwmon {

inline constexpr std::chrono::seconds kLookAgainAfter{60};

class HwmonSources final : public SourceReader {
public:
    // The inputs by name ("coretemp-isa-0000/temp1"), empty for none; the
    // sensors must outlive this and be open.
    HwmonSources(HwmonSensors& sensors, std::string system, std::string cpu);

    Result Read(io::Chip chip) override;

private:
    struct Slot {
        std::string name;
        std::optional<std::size_t> input;  // into the sensors' list as last opened
        std::optional<base::SteadyTime> vanishedAt;
        std::string vanishedWhy;
    };
    void Reopen();

    HwmonSensors& sensors_;
    std::array<Slot, 2> slots_;
};

}  // namespace kelvane::hw::hwmon
