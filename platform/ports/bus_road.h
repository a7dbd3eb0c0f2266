#pragma once
// Choosing, once at start, what stands behind kelvane's ports:
//   - the kernel road: the host's registers in front of /dev/i2c-N, the
//     default wherever the kernel has an adapter for the host at 0x5F00;
//   - the direct ports, where no kernel driver owns them, held by a keeper
//     process, one monitor at a time (an exclusive lock under /run/lock);
//   - otherwise a bus where nothing answers.
// Every failure, and every road but the default kernel one, gets one line
// on the diagnostics stream.

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ports/bus_option.h"
#include "platform/ports/i2c_dev.h"
#include "platform/ports/port_io.h"
#include "platform/ports/port_keeper.h"
#include "platform/ports/ports.h"

namespace platform {

// The program's ports on the direct road.
struct ProgramPorts {
    PortRange lm78Isa;    // the index/data pair
    PortRange smbusHost;  // the host's registers the monitor uses
};

// Everything the choice reads or calls on the machine, for tests to replace.
struct RoadSystem {
    std::filesystem::path root = "/";  // sysfs is read under root/sys
    std::filesystem::path lockDirectory = "/run/lock";
    std::filesystem::path procLocks = "/proc/locks";
    I2cDevCalls* i2c = &SystemI2cDev();
    KeeperOptions keeper;  // the port keeper's ports and privileges
    bool machineHasPortIo = MachineHasPortIo();
};

struct Road {
    enum class Kind {
        kKernel,   // through `device`
        kDirect,   // on `granted`, through the port keeper `keeper`
        kNothing,  // nothing answers
        kStop,     // another monitor holds the ports: exit with status 1
    };
    Kind kind = Kind::kNothing;
    std::unique_ptr<PortBackend> backend;  // set unless kStop
    std::string device;
    std::vector<PortRange> granted;
    pid_t keeper = 0;
};

// Call before any thread or window exists (it may fork the keeper); drop
// every privilege after it.
Road ChooseRoad(const BusChoice& choice, const ProgramPorts& ports, const std::string& programPath,
                const RoadSystem& system, std::ostream& diagnostics);

}  // namespace platform
