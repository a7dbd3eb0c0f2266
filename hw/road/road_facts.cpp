// SPDX-License-Identifier: MIT
#include "hw/road/road_facts.h"

#include <string>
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
    if (facts.hostAdapter) {
        facts.lm78Holder =
            ClientDriver(system.root, facts.hostAdapter->number, io::port_map::kLm78Address);
        facts.lm75Holder =
            ClientDriver(system.root, facts.hostAdapter->number, io::port_map::kLm75Address);
        // The LM78's own driver on its ISA pair holds the chip as well.
        if (!facts.lm78Holder && facts.pairOwner) {
            const std::string driver = facts.pairOwner->substr(0, facts.pairOwner->find(','));
            if (driver == "lm78" || driver == "lm79") facts.lm78Holder = driver;
        }
    }
    facts.hwmonOffered = system.sensors != nullptr;
    return facts;
}

}  // namespace kelvane::hw::road
