#include "hw/road/bus_road.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "hw/direct/direct_ports.h"
#include "hw/keeper/port_keeper.h"
#include "hw/kernel/kernel_smbus_ports.h"
#include "hw/road/i2c_sysfs.h"
#include "hw/road/port_lock.h"
#include "io/absent_bus.h"

namespace kelvane::hw::road {
namespace {

constexpr const char* kNothingAnswers = " Carrying on as if no sensor answers.\n";
constexpr const char* kNoHostAdapter = "no kernel SMBus adapter for the host at 0x5F00";

std::string ProgramName(const std::string& programPath) {
    const std::size_t slash = programPath.rfind('/');
    return slash == std::string::npos ? programPath : programPath.substr(slash + 1);
}

Road Nothing() {
    Road road;
    road.backend = std::make_unique<io::AbsentBusBackend>();
    return road;
}

struct Context {
    const ProgramPorts& ports;
    const std::string& programPath;
    const std::string name;
    const RoadSystem& system;
    std::ostream& out;
};

// /dev/i2c-N; `announce` says the road taken in a line of its own.
Road KernelRoad(const Context& c, int adapter, const std::optional<std::string>& adapterName,
                const std::string& announce) {
    const std::string device = kernel::I2cDevPath(adapter);
    const std::string named = adapterName ? device + " (" + *adapterName + ")" : device;
    const Result<int> fd = c.system.i2c->Open(device);
    if (fd) {
        if (!announce.empty()) c.out << c.name << ": using " << named << ", " << announce << ".\n";
        Road road;
        road.kind = Road::Kind::kKernel;
        road.backend = std::make_unique<kernel::KernelSmbusPorts>(*c.system.i2c, *fd);
        road.device = device;
        return road;
    }
    const int error = fd.error().code;
    std::error_code loaded;
    if (error == ENOENT && !std::filesystem::exists(c.system.root / "sys/class/i2c-dev", loaded)) {
        c.out << c.name << ": no " << named << "; load the i2c-dev module: sudo modprobe i2c-dev."
              << kNothingAnswers;
    } else if (error == ENOENT) {
        c.out << c.name << ": no " << named << "; i2cdetect -l lists the adapters there are."
              << kNothingAnswers;
    } else if (error == EACCES || error == EPERM) {
        c.out << c.name << ": no permission to open " << named
              << "; add yourself to the i2c group, or grant access to " << device << "."
              << kNothingAnswers;
    } else {
        c.out << c.name << ": cannot open " << named << ": " << std::strerror(error)
              << "; i2cdetect -l lists the adapters there are." << kNothingAnswers;
    }
    return Nothing();
}

// Why the direct ports are out of reach, and what to do.
std::string NoPortAccess(const Context& c, const std::string& ports, int error) {
    if (!c.system.machineHasPortIo) {
        return "I/O ports " + ports +
               " exist only on x86 machines; run kelvane-sim for the simulated board.";
    }
    return "no access to I/O ports " + ports + " (ioperm: " + std::strerror(error) + "). " +
           direct::PortAccessAdvice(error, c.programPath);
}

// The direct ports on `ranges`, one monitor at a time. `why` prefixes the
// line of a refusal; `taken` is the line saying the road was taken.
Road DirectRoad(const Context& c, std::vector<direct::PortRange> ranges, const std::string& why,
                const std::string& taken) {
    const std::string ports = direct::DescribePorts(ranges);
    if (!c.system.machineHasPortIo) {
        c.out << c.name << ": " << why << NoPortAccess(c, ports, 0) << kNothingAnswers;
        return Nothing();
    }
    const Result<PortLock, PortLock::Failure> lock =
        PortLock::Take(c.system.lockDirectory, c.system.procLocks);
    if (!lock && lock.error().code == EWOULDBLOCK) {
        c.out << c.name << ": another monitor";
        if (lock.error().holder != 0) c.out << " (process " << lock.error().holder << ")";
        c.out << " is using the I/O ports " << ports << "; close it first.\n";
        Road road;
        road.kind = Road::Kind::kStop;
        return road;
    }
    if (!lock) {
        c.out << c.name << ": cannot take the lock " << lock.error().detail << " ("
              << std::strerror(lock.error().code)
              << ") that keeps a second monitor off the I/O ports; "
              << "check that " << c.system.lockDirectory.string()
              << " exists and every user may create files in it." << kNothingAnswers;
        return Nothing();
    }
    // The keeper now holds the lock as well; this process's copy goes with `lock`.
    Result<keeper::Keeper, keeper::KeeperFailure> started =
        keeper::StartPortKeeper(ranges, lock->fd(), c.system.keeper);
    if (!started) {
        const keeper::KeeperFailure& failure = started.error();
        switch (failure.kind) {
            case keeper::KeeperFailure::Kind::kNoAccess:
                c.out << c.name << ": " << why << NoPortAccess(c, ports, failure.code);
                break;
            case keeper::KeeperFailure::Kind::kDropFailed:
                c.out << c.name << ": the port keeper could not give up its privileges ("
                      << failure.detail << "), so the ports stay closed. Report this as a bug.";
                break;
            case keeper::KeeperFailure::Kind::kConfineFailed:
                c.out << c.name << ": the port keeper could not confine itself (seccomp: "
                      << std::strerror(failure.code) << "), so the ports stay closed. Report "
                      << "this as a bug.";
                break;
            case keeper::KeeperFailure::Kind::kLost:
                c.out << c.name << ": the port keeper did not start"
                      << (failure.code ? std::string(" (") + std::strerror(failure.code) + ")" : "")
                      << ", so the ports stay closed.";
                break;
        }
        c.out << kNothingAnswers;
        return Nothing();
    }
    c.out << c.name << ": " << taken << "\n";
    Road road;
    road.kind = Road::Kind::kDirect;
    road.backend = std::move(started->ports);
    road.granted = std::move(ranges);
    road.keeper = started->pid;
    return road;
}

Road Auto(const Context& c) {
    if (const std::optional<I2cAdapter> adapter = FindHostAdapter(c.system.root)) {
        return KernelRoad(c, adapter->number, adapter->name, "");
    }
    const std::string why = std::string(kNoHostAdapter) + ", and ";
    if (KernelDriverOwnsLm78(c.system.root)) {
        const std::vector<direct::PortRange> host{c.ports.smbusHost};
        return DirectRoad(c, host, why,
                          std::string(kNoHostAdapter) + "; using I/O ports " +
                              direct::DescribePorts(host) +
                              " directly (a kernel driver owns the LM78's "
                              "ports " +
                              direct::DescribePorts({&c.ports.lm78Isa, 1}) + ").");
    }
    const std::vector<direct::PortRange> both{c.ports.lm78Isa, c.ports.smbusHost};
    return DirectRoad(c, both, why,
                      std::string(kNoHostAdapter) + "; using I/O ports " +
                          direct::DescribePorts(both) + " directly.");
}

Road ForcedPorts(const Context& c) {
    const std::optional<I2cAdapter> adapter = FindHostAdapter(c.system.root);
    const bool lm78Owned = KernelDriverOwnsLm78(c.system.root);
    if (adapter || lm78Owned) {
        std::string owned;
        if (adapter) {
            owned = "the SMBus host at 0x5F00 (i2c-" + std::to_string(adapter->number) + ", " +
                    adapter->name + ")";
        }
        if (lm78Owned) {
            owned += (owned.empty() ? "" : " and ") + std::string("the LM78's ports ") +
                     direct::DescribePorts({&c.ports.lm78Isa, 1});
        }
        c.out << c.name << ": --bus=ports refused: a kernel driver owns " << owned
              << ", and raw port access would collide with its transfers; leave out --bus to "
              << (adapter ? "share the bus through " + kernel::I2cDevPath(adapter->number)
                          : std::string("use the host's ports alone"))
              << "." << kNothingAnswers;
        return Nothing();
    }
    const std::vector<direct::PortRange> both{c.ports.lm78Isa, c.ports.smbusHost};
    return DirectRoad(
        c, both, "",
        "using I/O ports " + direct::DescribePorts(both) + " directly, as --bus=ports asks.");
}

}  // namespace

Road ChooseRoad(const BusChoice& choice, const ProgramPorts& ports, const std::string& programPath,
                const RoadSystem& system, std::ostream& diagnostics) {
    const Context c{ports, programPath, ProgramName(programPath), system, diagnostics};
    switch (choice.mode) {
        case BusChoice::Mode::kAuto:
            return Auto(c);
        case BusChoice::Mode::kI2cDev:
            return KernelRoad(c, choice.adapter, AdapterName(system.root, choice.adapter),
                              "as --bus=i2c-dev:" + std::to_string(choice.adapter) + " asks");
        case BusChoice::Mode::kPorts:
            return ForcedPorts(c);
    }
    return Nothing();
}

}  // namespace kelvane::hw::road
