// SPDX-License-Identifier: MIT
#pragma once
// What kelvane's start reads and calls on the machine to choose its road:
// sysfs, the lock's directory, i2c-dev, the ports and the privileges. In
// kelvane it is the machine's own (machine.cpp); the tests build the same
// main with a fake machine in its place (tests/fake_machine.cpp).

#include "hw/road/bus_road.h"

namespace kelvane::app {

hw::road::RoadSystem MachineRoadSystem();

}  // namespace kelvane::app
