// SPDX-License-Identifier: MIT
#include "hw/road/bus_road.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "hw/direct/direct_ports.h"
#include "hw/keeper/port_keeper.h"
#include "hw/kernel/kernel_smbus_ports.h"
#include "hw/process/program_name.h"
#include "hw/road/i2c_sysfs.h"
#include "hw/road/port_lock.h"
#include "hw/road/port_owners.h"
#include "hw/road/watched_ports.h"
#include "io/absent_bus.h"
#include "io/port_map.h"

namespace kelvane::hw::road {
namespace {

constexpr const char* kNothingAnswers = " Carrying on as if no sensor answers.";
constexpr const char* kNoHostAdapter = "no kernel SMBus adapter for the host at 0x5F00";
constexpr const char* kOtherAdapters =
    "--bus=i2c-dev:N reads the sensors through another adapter (i2cdetect -l lists them)";

using process::ProgramName;

struct Context {
    const ProgramPorts& ports;
    const std::string& programPath;
    const std::string name;
    const RoadSystem& system;
    std::ostream& out;

    std::string Host() const { return direct::DescribePorts({&ports.smbusHost, 1}); }
    std::string Pair() const { return direct::DescribePorts({&ports.lm78Isa, 1}); }
};

// Nothing answers, for the reason `line` gives (said here, once).
Road Nothing(const Context& c, const std::string& line) {
    c.out << line << "\n";
    Road road;
    road.backend = std::make_unique<io::AbsentBusBackend>(line, line);
    return road;
}

// What an adapter lacks of the two reads, as a line; empty when it lacks nothing.
std::string Lacking(const Context& c, const std::string& named,
                    const Result<unsigned long>& functionality, const kernel::AdapterReads& reads) {
    if (!functionality) {
        return c.name + ": cannot ask " + named +
               " what it can do (I2C_FUNCS: " + std::strerror(functionality.error().code) +
               "), so no read is tried; i2cdetect -l lists the adapters there are.";
    }
    if (reads.byteData && reads.wordData) return {};
    const char* what =
        !reads.byteData && !reads.wordData
            ? "SMBus byte-data and word-data reads, by which the LM78 and the LM75 are read, so "
              "neither answers"
        : !reads.byteData
            ? "SMBus byte-data reads, by which the LM78 is read, so it does not answer"
            : "SMBus word-data reads, by which the LM75 is read, so it does not answer";
    return c.name + ": " + named + " cannot do " + what +
           "; --bus=i2c-dev:N takes another adapter (i2cdetect -l lists them).";
}

// /dev/i2c-N; `announce` says the road taken in a line of its own.
Road KernelRoad(const Context& c, int adapter, const std::optional<std::string>& adapterName,
                const std::string& announce) {
    const std::string device = kernel::I2cDevPath(adapter);
    const std::string named = adapterName ? device + " (" + *adapterName + ")" : device;
    const Result<int> fd = c.system.i2c->Open(device);
    if (!fd) {
        const int error = fd.error().code;
        std::error_code loaded;
        if (error == ENOENT &&
            !std::filesystem::exists(c.system.root / "sys/class/i2c-dev", loaded)) {
            return Nothing(c, c.name + ": no " + named +
                                  "; load the i2c-dev module: sudo modprobe i2c-dev." +
                                  kNothingAnswers);
        }
        if (error == ENOENT) {
            return Nothing(c, c.name + ": no " + named +
                                  "; i2cdetect -l lists the adapters there are." + kNothingAnswers);
        }
        if (error == EACCES || error == EPERM) {
            return Nothing(c, c.name + ": no permission to open " + named +
                                  "; add yourself to the i2c group, or grant access to " + device +
                                  "." + kNothingAnswers);
        }
        return Nothing(c, c.name + ": cannot open " + named + ": " + std::strerror(error) +
                              "; i2cdetect -l lists the adapters there are." + kNothingAnswers);
    }
    if (!announce.empty()) c.out << c.name << ": using " << named << ", " << announce << ".\n";

    // As i2c-tools do: ask the adapter first, and never try what it cannot do.
    const Result<unsigned long> functionality = c.system.i2c->Functionality(*fd);
    kernel::KernelRoadSettings settings;
    settings.reads =
        functionality ? kernel::ReadsOf(*functionality) : kernel::AdapterReads{false, false};
    const std::string lacking = Lacking(c, named, functionality, settings.reads);
    if (!lacking.empty()) c.out << lacking << "\n";
    if (!settings.reads.byteData) settings.lm78Reason = lacking;
    if (!settings.reads.wordData) settings.lm75Reason = lacking;
    settings.forcing = [out = &c.out, root = c.system.root, name = c.name, adapter,
                        device](std::uint8_t address) {
        const std::optional<std::string> driver = ClientDriver(root, adapter, address);
        char at[8];
        std::snprintf(at, sizeof at, "0x%02X", address);
        *out << name << ": a kernel driver" << (driver ? " (" + *driver + ")" : std::string())
             << " holds " << at << " on " << device
             << "; reading it anyway (I2C_SLAVE_FORCE, as i2cget -f does): a read through a "
                "command byte changes nothing the driver relies on.\n";
        out->flush();
    };

    Road road;
    road.kind = Road::Kind::kKernel;
    road.backend =
        std::make_unique<kernel::KernelSmbusPorts>(*c.system.i2c, *fd, std::move(settings));
    road.device = device;
    return road;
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

// Why a lock file at the lock's path was left alone.
const char* NotOurs(int error) {
    switch (error) {
        case ELOOP:
            return "it is a symbolic link";
        case EMLINK:
            return "it has more than one link";
        case EPERM:
            return "it belongs to another user and is not a plain lock file";
        default:
            return nullptr;
    }
}

// The direct ports on `ranges`, one monitor at a time. `why` prefixes the
// line of a refusal; `taken` is the line saying the road was taken, and
// `lm78Reason` why the LM78 cannot answer on it, if it cannot.
Road DirectRoad(const Context& c, std::vector<direct::PortRange> ranges, const std::string& why,
                const std::string& taken, const std::string& lm78Reason = {}) {
    const std::string ports = direct::DescribePorts(ranges);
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
        const std::string& path = lock.error().detail;
        if (const char* notOurs = NotOurs(lock.error().code)) {
            return Nothing(c, c.name + ": the lock file " + path + " is not one kelvane made (" +
                                  notOurs +
                                  "), so it is left alone and the I/O ports stay closed; "
                                  "remove it (sudo rm " +
                                  path + ") and start again." + kNothingAnswers);
        }
        return Nothing(c, c.name + ": cannot take the lock " + path + " (" +
                              std::strerror(lock.error().code) +
                              ") that keeps a second monitor off the I/O ports; check that " +
                              c.system.lockDirectory.string() +
                              " exists and every user may create files in it." + kNothingAnswers);
    }
    // The keeper now holds the lock as well; this process's copy goes with `lock`.
    Result<keeper::Keeper, keeper::KeeperFailure> started =
        keeper::StartPortKeeper(ranges, lock->fd(), c.system.keeper);
    if (!started) {
        const keeper::KeeperFailure& failure = started.error();
        std::string line;
        switch (failure.kind) {
            case keeper::KeeperFailure::Kind::kNoAccess:
                line = c.name + ": " + why + NoPortAccess(c, ports, failure.code);
                break;
            case keeper::KeeperFailure::Kind::kDropFailed:
                line = c.name + ": the port keeper could not give up its privileges (" +
                       failure.detail + "), so the ports stay closed. Report this as a bug.";
                break;
            case keeper::KeeperFailure::Kind::kConfineFailed:
                line = c.name + ": the port keeper could not confine itself (" + failure.detail +
                       ": " + std::strerror(failure.code) +
                       "), so the ports stay closed. Report this as a bug.";
                break;
            case keeper::KeeperFailure::Kind::kLost:
                line = c.name + ": the port keeper did not start" +
                       (failure.code ? std::string(" (") + std::strerror(failure.code) + ")" : "") +
                       ", so the ports stay closed.";
                break;
        }
        return Nothing(c, line + kNothingAnswers);
    }
    c.out << taken << "\n";
    WatchedPorts::Watch watch;
    watch.root = c.system.root;
    watch.lm78Reason = lm78Reason;
    for (const direct::PortRange& range : ranges) {
        (range == c.ports.smbusHost ? watch.host : watch.pair) = range;
    }
    Road road;
    road.kind = Road::Kind::kDirect;
    road.backend =
        std::make_unique<WatchedPorts>(std::move(started->ports), std::move(watch), c.out);
    road.granted = std::move(ranges);
    road.keeper = started->pid;
    return road;
}

std::optional<std::string> PairOwner(const Context& c) {
    return Lm78PairOwner(c.system.root, c.ports.lm78Isa, io::port_map::kLm78IsaBase);
}

// "the LM78's I/O ports ... (owner)" after `joint` where a driver owns them, else nothing.
std::string PairNote(const Context& c, const std::optional<std::string>& owner, const char* joint) {
    if (!owner) return {};
    return joint + std::string("the LM78's I/O ports ") + c.Pair() + " (" + *owner + ")";
}
constexpr const char* kAndThe = " and ";
constexpr const char* kAndADriverOwns = ", and a kernel driver owns ";

Road Auto(const Context& c) {
    if (const std::optional<I2cAdapter> adapter = FindHostAdapter(c.system.root)) {
        return KernelRoad(c, adapter->number, adapter->name, "");
    }
    const std::string head = c.name + ": " + kNoHostAdapter;
    const std::vector<direct::PortRange> both{c.ports.lm78Isa, c.ports.smbusHost};
    if (!c.system.machineHasPortIo) {
        return Nothing(
            c, head + ", and " + NoPortAccess(c, direct::DescribePorts(both), 0) + kNothingAnswers);
    }
    const std::optional<std::string> pairOwner = PairOwner(c);
    const std::string leftAlone =
        ", so the I/O ports are left alone; " + std::string(kOtherAdapters) + "." + kNothingAnswers;
    if (const std::optional<std::string> owner = HostOwner(c.system.root, c.ports.smbusHost)) {
        return Nothing(c, head + ", and a kernel driver owns the SMBus host (" + *owner + ")" +
                              PairNote(c, pairOwner, kAndThe) + leftAlone);
    }
    if (!HasPiix4Function(c.system.root)) {
        return Nothing(c, head + ", and no PIIX4-family SMBus function is on the PCI bus" +
                              PairNote(c, pairOwner, kAndADriverOwns) + leftAlone);
    }
    if (!c.system.rawIoGranted) {
        return Nothing(c, head +
                              "; load its kernel driver (sudo modprobe i2c-piix4 i2c-dev), or "
                              "have an administrator grant the program the I/O ports: sudo "
                              "setcap cap_sys_rawio+ep " +
                              c.programPath + "." + kNothingAnswers);
    }
    if (pairOwner) {
        const std::string taken =
            head + "; using I/O ports " + c.Host() + " directly, not the LM78's " + c.Pair() +
            ", which a kernel driver owns (" + *pairOwner + "), so the LM78 does not answer.";
        return DirectRoad(c, {c.ports.smbusHost}, std::string(kNoHostAdapter) + ", and ", taken,
                          taken);
    }
    return DirectRoad(c, both, std::string(kNoHostAdapter) + ", and ",
                      head + "; using I/O ports " + direct::DescribePorts(both) + " directly.");
}

Road ForcedPorts(const Context& c) {
    const std::vector<direct::PortRange> both{c.ports.lm78Isa, c.ports.smbusHost};
    const std::string refused = c.name + ": --bus=ports refused: ";
    if (!c.system.machineHasPortIo) {
        return Nothing(
            c, c.name + ": " + NoPortAccess(c, direct::DescribePorts(both), 0) + kNothingAnswers);
    }
    const std::optional<std::string> pairOwner = PairOwner(c);
    if (const std::optional<std::string> owner = HostOwner(c.system.root, c.ports.smbusHost)) {
        const std::optional<I2cAdapter> adapter = FindHostAdapter(c.system.root);
        return Nothing(c, refused + "a kernel driver owns the SMBus host (" + *owner + ")" +
                              PairNote(c, pairOwner, kAndThe) +
                              ", and raw port access would collide with its transfers; " +
                              (adapter ? "leave out --bus to share the bus through " +
                                             kernel::I2cDevPath(adapter->number)
                                       : std::string(kOtherAdapters)) +
                              "." + kNothingAnswers);
    }
    if (!HasPiix4Function(c.system.root)) {
        return Nothing(c, refused +
                              "no PIIX4-family SMBus function is on the PCI bus, so whatever "
                              "answers at " +
                              c.Host() + " is no host kelvane may drive" +
                              PairNote(c, pairOwner, kAndADriverOwns) + "; " + kOtherAdapters +
                              "." + kNothingAnswers);
    }
    if (pairOwner) {
        const std::string taken = c.name + ": using I/O ports " + c.Host() +
                                  " directly, as --bus=ports asks, not the LM78's " + c.Pair() +
                                  ", which a kernel driver owns (" + *pairOwner +
                                  "), so the LM78 does not answer.";
        return DirectRoad(c, {c.ports.smbusHost}, "", taken, taken);
    }
    return DirectRoad(c, both, "",
                      c.name + ": using I/O ports " + direct::DescribePorts(both) +
                          " directly, as --bus=ports asks.");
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
    Road road;
    road.backend = std::make_unique<io::AbsentBusBackend>();
    return road;
}

}  // namespace kelvane::hw::road
