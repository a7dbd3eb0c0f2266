// SPDX-License-Identifier: MIT
#pragma once
// Choosing, once at start, what stands behind kelvane's ports:
//   - the kernel road: the host's registers in front of /dev/i2c-N, the
//     default wherever the kernel has an adapter for the SMBus host;
//   - the direct ports, held by a keeper process, one monitor at a time (an
//     exclusive lock under /run/lock): only when asked (--bus=ports) or
//     when an administrator granted the program cap_sys_rawio (the
//     consent), only where the PCI bus has a PIIX4-family SMBus function,
//     and never on a range a kernel driver owns (port_owners.h), then or
//     later (watched_ports.h);
//   - otherwise a bus where nothing answers.
// The machine's facts are gathered once (road_facts.h), the road decided
// over them (road_decision.h), then carried out here; the words come last
// (road_words.h). Every failure, and every road but the default kernel
// one, gets one line on the diagnostics stream; the road's backend gives
// the same line as the reason each chip it keeps from answering cannot
// (NoAnswerReason).

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hw/direct/port_io.h"
#include "hw/keeper/port_keeper.h"
#include "hw/kernel/i2c_dev.h"
#include "hw/process/privileges.h"
#include "hw/road/bus_option.h"
#include "hw/road/road_decision.h"
#include "hw/road/road_facts.h"
#include "io/ports.h"

namespace kelvane::hw::road {

// Everything the choice reads or calls on the machine, for tests to replace.
struct RoadSystem {
    std::filesystem::path root = "/";  // sysfs is read under root/sys
    std::filesystem::path lockDirectory = "/run/lock";
    std::filesystem::path procLocks = "/proc/locks";
    kernel::I2cDevCalls* i2c = &kernel::SystemI2cDev();
    keeper::KeeperOptions keeper;  // the port keeper's ports and privileges
    bool machineHasPortIo = direct::MachineHasPortIo();
    // cap_sys_rawio granted to the program (root has it too): the consent
    // that lets --bus=auto take the raw ports.
    bool rawIoGranted = process::CurrentRawIoRight().permitted;
    // The program's file as a shell word, for the setcap a line suggests;
    // empty: the program path as started, quoted.
    std::string programFile = {};
};

struct Road {
    enum class Kind {
        kKernel,   // through `device`
        kDirect,   // on `granted`, through the port keeper `keeper`
        kNothing,  // nothing answers
        kStop,     // another monitor holds the ports: exit with status 1
    };
    Kind kind = Kind::kNothing;
    std::unique_ptr<io::PortBackend> backend;  // set unless kStop
    std::string device;
    std::vector<direct::PortRange> granted;
    pid_t keeper = 0;
    // The decision as carried out: where a step failed, its reason stands
    // in for the road's and the chips'.
    RoadDecision decision;
};

// Call before any thread or window exists (it may fork the keeper); drop
// every privilege after it. `diagnostics` must outlive the road's backend,
// which may still write a line to it.
Road ChooseRoad(const BusChoice& choice, const ProgramPorts& ports, const std::string& programPath,
                const RoadSystem& system, std::ostream& diagnostics);

}  // namespace kelvane::hw::road
