// SPDX-License-Identifier: MIT
#pragma once
// What the road choice reads of the machine, gathered once, before anything
// is decided: the kernel's adapters, who owns the program's ports, what is
// on the PCI bus and what the program was granted. Plain data, so that the
// decision (road_decision.h) can be tried on any machine without one.

#include <memory>
#include <optional>
#include <string>

#include "hw/direct/port_io.h"
#include "hw/road/bus_option.h"
#include "hw/road/i2c_sysfs.h"
#include "hw/road/port_owners.h"

namespace kelvane::hw::road {

struct RoadSystem;

// The program's ports on the direct road.
struct ProgramPorts {
    direct::PortRange lm78Isa;    // the index/data pair
    direct::PortRange smbusHost;  // the host's registers the monitor uses
};

struct MachineFacts {
    ProgramPorts ports = {};                     // what the program would take
    std::optional<I2cAdapter> hostAdapter = {};  // the kernel's adapter for the host
    std::optional<std::string> askedName = {};   // the name of the adapter --bus=i2c-dev:N names
    bool i2cDevLoaded = true;                    // /sys/class/i2c-dev: the module is in
    std::optional<PortOwner> hostOwner = {};     // a kernel driver on the host's ports
    std::optional<PortOwner> pairOwner = {};     // a kernel driver on the LM78's pair
    // Where the owners were looked for; the watch of the raw road looks
    // there again, seeing what the start saw (its /proc/ioports).
    std::shared_ptr<const PortOwners> owners = {};
    bool piix4Function = false;  // a PIIX4-family SMBus function on the PCI bus
    bool portIo = true;          // the machine has x86 I/O ports
    bool rawIoGranted = false;   // cap_sys_rawio, the consent to raw ports
};

// Reads the facts over the system's seams (sysfs under its root); touches
// no port and opens no device.
MachineFacts GatherFacts(const RoadSystem& system, const ProgramPorts& ports,
                         const BusChoice& choice);

}  // namespace kelvane::hw::road
