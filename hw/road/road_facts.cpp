// SPDX-License-Identifier: MIT
#include "hw/road/road_facts.h"

#include <system_error>

#include "hw/road/bus_road.h"
#include "hw/road/port_owners.h"
#include "io/port_map.h"

namespace kelvane::hw::road {

MachineFacts GatherFacts(const RoadSystem& system, const ProgramPorts& ports,
                         const BusChoice& choice) {
    MachineFacts facts;
    facts.ports = ports;
    facts.hostAdapter = FindHostAdapter(system.root);
    if (choice.mode == BusChoice::Mode::kI2cDev) {
        facts.askedName = AdapterName(system.root, choice.adapter);
    }
    std::error_code unreadable;
    facts.i2cDevLoaded = std::filesystem::exists(system.root / "sys/class/i2c-dev", unreadable);
    facts.hostOwner = HostOwner(system.root, ports.smbusHost);
    facts.pairOwner = Lm78PairOwner(system.root, ports.lm78Isa, io::port_map::kLm78IsaBase);
    facts.piix4Function = HasPiix4Function(system.root);
    facts.portIo = system.machineHasPortIo;
    facts.rawIoGranted = system.rawIoGranted;
    return facts;
}

}  // namespace kelvane::hw::road
