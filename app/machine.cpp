// SPDX-License-Identifier: MIT
#include "app/machine.h"

#include "hw/hwmon/libsensors_calls.h"

namespace kelvane::app {

// Hands out a default-constructed RoadSystem with just its sensors pointer set, to the object
// SystemLibsensors() refers to.
hw::road::RoadSystem MachineRoadSystem() {
    hw::road::RoadSystem system;
    system.sensors = &hw::hwmon::SystemLibsensors();
    return system;
}

}  // namespace kelvane::app
