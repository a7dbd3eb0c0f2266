// SPDX-License-Identifier: MIT
#pragma once
// The hwmon road, put together: libsensors opened with the system's
// configuration, one input chosen for each reading (by the rule, or as the
// user named it), and the register front the monitor reads them through.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "hw/hwmon/hwmon_ports.h"
#include "hw/hwmon/hwmon_sensors.h"
#include "hw/hwmon/hwmon_sources.h"
#include "hw/hwmon/source_rule.h"

namespace kelvane::hw::hwmon {

// The user's own choice of inputs, as given: "CHIP/FEATURE", empty for the
// rule's.
struct UserSensors {
    std::string system = {};  // --sys-sensor
    std::string cpu = {};     // --cpu-sensor
};

// "k10temp-*/temp1" into its chip name and feature; false when it has no
// '/' or either side is empty.
bool SplitSensorName(std::string_view text, std::string& chip, std::string& feature);

// What stands behind one reading, and why.
struct SourcePlan {
    std::optional<std::size_t> input = std::nullopt;  // into the sensors' inputs
    Basis basis = Basis::kOwnDriver;
    std::string reason = {};  // when there is none: one line for the user
};

struct HwmonPlan {
    OpenOutcome opened = {};
    SourcePlan system = {};
    SourcePlan cpu = {};
};

// Chooses both inputs on opened sensors.
HwmonPlan PlanSources(HwmonSensors& sensors, const OpenOutcome& opened, const UserSensors& user);

// How the window names a plan's source ("LM75 at 0x4C, read from the
// kernel's lm75 driver"), and why there is none.
FrontSource DescribeSource(const TemperatureInputs& inputs, const SourcePlan& plan, io::Chip chip);

// What --list-sensors prints: every temperature input, one per line, as
// "CHIP/FEATURE  label  value", the two the plan takes marked with why,
// then a line for a reading that has none.
std::string ListSensors(const TemperatureInputs& inputs, const HwmonPlan& plan);

// Where the road shares the monitor with the kernel's SMBus: the chips it
// reads itself there, and what the register roads found.
struct HwmonRoadOptions {
    piix4::TransferBus* fallback = nullptr;  // must outlive the road
    bool lm78Itself = false;                 // read on the fallback, never from hwmon
    bool lm75Itself = false;
    std::string lm78ItselfReason = {};  // why it cannot answer there, if known
    std::string lm75ItselfReason = {};
    // Put before the reason of a reading with no source: what was looked
    // for on the register roads.
    std::string lookedFor = {};
};

class HwmonRoad {
public:
    // Opens libsensors and chooses; a configuration problem is one line on
    // `diagnostics`. The calls must outlive the road.
    HwmonRoad(LibsensorsCalls& calls, const UserSensors& user, std::ostream& diagnostics,
              HwmonRoadOptions options = {});

    const HwmonPlan& Plan() const { return plan_; }
    const TemperatureInputs& Inputs() const { return inputs_; }  // as at start
    io::PortBackend& Ports() { return *ports_; }
    const io::PortBackend& Ports() const { return *ports_; }

private:
    HwmonSensors sensors_;
    HwmonPlan plan_;
    TemperatureInputs inputs_;
    std::unique_ptr<HwmonSources> sources_;
    std::unique_ptr<HwmonPorts> ports_;
};

}  // namespace kelvane::hw::hwmon
