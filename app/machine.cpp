// SPDX-License-Identifier: MIT
#include "app/machine.h"

namespace kelvane::app {

hw::road::RoadSystem MachineRoadSystem() { return {}; }

}  // namespace kelvane::app
