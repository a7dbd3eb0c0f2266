// SPDX-License-Identifier: MIT
#include "hw/road/bus_road.h"

#include <pwd.h>

#include <cerrno>
#include <utility>

#include "hw/keeper/port_keeper.h"
#include "hw/kernel/kernel_smbus_ports.h"
#include "hw/road/port_lock.h"
#include "hw/road/port_owners.h"
#include "hw/road/road_words.h"
#include "hw/road/watched_ports.h"
#include "io/absent_bus.h"

namespace kelvane::hw::road {
namespace {

// "alice, uid 1000", or the uid alone where no name is known.
std::string UserName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    const std::string number = "uid " + std::to_string(uid);
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || !found) return number;
    // pw_name points into `buffer`, so the name is copied out before the buffer goes away.
    return std::string(found->pw_name) + ", " + number;
}

// Carrying a decision out: each step may meet a setback, whose reason then
// stands for the road and both chips; the words are looked up at the end.
struct Carrying {
    const RoadSystem& system;
    // Changed along the way: the methods write new reasons and setbacks into it, and Say makes its
    // words from it. So whatever a reason's words need must be stored here before Say or Tell is
    // called.
    Telling telling;
    std::ostream& out;

    std::string Say(Reason reason) const { return Words(reason, telling); }

    // Says the road's line, then each chip's where it is another.
    void Tell() const {
        const RoadDecision& d = telling.decision;
        // Holds the last reason said, so a road and two chips that share one reason give one line.
        // With why and lm78 at kNone and lm75 at kNoWordData, only lm75's line is printed.
        Reason said = Reason::kNone;
        for (const Reason reason : {d.why, d.lm78, d.lm75}) {
            if (reason == Reason::kNone || reason == said) continue;
            out << Say(reason) << "\n";
            said = reason;
        }
    }

    Road Nothing() {
        Tell();
        Road road;
        road.backend = std::make_unique<io::AbsentBusBackend>(Say(telling.decision.lm78),
                                                              Say(telling.decision.lm75));
        road.decision = telling.decision;
        return road;
    }

    // Turns a road that could not be carried out into no road. All three reasons are overwritten,
    // so Tell prints a single line and both absent chips give the same cause. The setback is
    // stored before Nothing runs, since the words are made there.
    Road Fail(Setback setback) {
        RoadDecision& d = telling.decision;
        d.road = RoadDecision::Kind::kNothing;
        d.why = d.lm78 = d.lm75 = setback.reason;
        telling.setback = std::move(setback);
        return Nothing();
    }

    Road Kernel() {
        RoadDecision& d = telling.decision;
        const std::string device = kernel::I2cDevPath(d.adapter);
        const Result<int> fd = system.i2c->Open(device);
        if (!fd) {
            const int error = fd.error().code;
            // Without the i2c-dev module there are no device nodes at all, so ENOENT then points
            // to the module; with it loaded, ENOENT means that this one adapter's node is missing.
            const Reason reason = error == ENOENT && !telling.facts.i2cDevLoaded
                                      ? Reason::kNoI2cDevModule
                                  : error == ENOENT                   ? Reason::kNoDeviceNode
                                  : error == EACCES || error == EPERM ? Reason::kDeviceNotAllowed
                                                                      : Reason::kDeviceUnopenable;
            return Fail({.reason = reason, .error = error});
        }
        // As i2c-tools do: ask the adapter first, and never try what it cannot do.
        const Result<unsigned long> functionality = system.i2c->Functionality(*fd);
        kernel::KernelRoadSettings settings;
        // A failed query counts as an adapter that can do neither read. Both chips then get
        // kFunctionsUnknown, but the kernel road is still returned.
        settings.reads =
            functionality ? kernel::ReadsOf(*functionality) : kernel::AdapterReads{false, false};
        const Reason lacking = !functionality ? Reason::kFunctionsUnknown
                               : !settings.reads.byteData && !settings.reads.wordData
                                   ? Reason::kNeitherRead
                               : !settings.reads.byteData ? Reason::kNoByteData
                               : !settings.reads.wordData ? Reason::kNoWordData
                                                          : Reason::kNone;
        if (!functionality)
            telling.setback = {.reason = lacking, .error = functionality.error().code};
        // lm78 depends on byte reads and lm75 on word reads, so a lack costs only the chip it
        // touches. With byteData true and wordData false, `lacking` is kNoWordData: lm75 takes it,
        // and lm78 keeps the reason Decide gave.
        if (!settings.reads.byteData) d.lm78 = lacking;
        if (!settings.reads.wordData) d.lm75 = lacking;
        Tell();
        settings.lm78Reason = Say(d.lm78);
        settings.lm75Reason = Say(d.lm75);
        // Captures its own values and not `this`, because the backend keeps it after this Carrying
        // is gone. The stream is held by pointer and so must outlive the road. The client's driver
        // is looked up when the callback runs, not here.
        settings.forcing = [out = &out, root = system.root, path = telling.programPath,
                            adapter = d.adapter, device](std::uint8_t address) {
            *out << ForcedAddressWords(path, ClientDriver(root, adapter, address), address, device)
                 << "\n";
            out->flush();
        };

        Road road;
        road.kind = Road::Kind::kKernel;
        road.backend =
            std::make_unique<kernel::KernelSmbusPorts>(*system.i2c, *fd, std::move(settings));
        road.device = device;
        road.decision = d;
        return road;
    }

    // The direct ports on the decision's ranges, one monitor at a time.
    Road Direct() {
        RoadDecision& d = telling.decision;
        Result<PortLock, PortLock::Failure> lock = PortLock::Take(
            system.lockDirectory, system.procLocks, {},
            system.keeper.runAsUid != 0
                ? std::optional<PortLock::User>({system.keeper.runAsUid, system.keeper.runAsGid})
                : std::nullopt);
        if (!lock) {
            const int error = lock.error().code;
            Setback setback{.error = error, .detail = lock.error().detail};
            // Another holder stops the program's road altogether, where other lock failures end in
            // an absent bus. The chips' reasons are cleared so that only the lock's line is said.
            // No backend is set on this road, so a caller must look at `kind` before using it.
            if (error == EWOULDBLOCK) {
                d.why = Reason::kLockHeld;
                d.lm78 = d.lm75 = Reason::kNone;
                telling.setback = {.reason = Reason::kLockHeld, .holder = lock.error().holder};
                Tell();
                Road road;
                road.kind = Road::Kind::kStop;
                road.decision = d;
                return road;
            }
            if (error == EPERM) {
                setback.reason = Reason::kLockOfAnotherUser;
                setback.owner = UserName(lock.error().owner);
                return Fail(std::move(setback));
            }
            setback.reason =
                error == ELOOP || error == EMLINK ? Reason::kLockNotOurs : Reason::kLockUntakable;
            return Fail(std::move(setback));
        }
        // The keeper now holds the lock as well; this process's copy goes with `lock`.
        Result<keeper::Keeper, keeper::KeeperFailure> started =
            keeper::StartPortKeeper(d.ranges, lock->fd(), system.keeper);
        if (!started) {
            const keeper::KeeperFailure& failure = started.error();
            Reason reason = Reason::kKeeperLost;
            switch (failure.kind) {
                case keeper::KeeperFailure::Kind::kNoAccess:
                    reason = Reason::kNoPortAccess;
                    break;
                case keeper::KeeperFailure::Kind::kDropFailed:
                    reason = Reason::kKeeperDropFailed;
                    break;
                case keeper::KeeperFailure::Kind::kConfineFailed:
                    reason = Reason::kKeeperConfineFailed;
                    break;
                case keeper::KeeperFailure::Kind::kLost:
                    reason = Reason::kKeeperLost;
                    break;
            }
            return Fail({.reason = reason, .error = failure.code, .detail = failure.detail});
        }
        // Said only once the lock and the keeper are both there: a failure before this point
        // replaces the decision's reasons, and the ones printed here would no longer hold.
        Tell();
        WatchedPorts::Watch watch;
        watch.owners = telling.facts.owners ? telling.facts.owners
                                            : std::make_shared<const PortOwners>(system.root);
        watch.lm78Reason = Say(d.lm78);
        // The range equal to the SMBus host's goes to watch.host and any other to watch.pair, so a
        // second range that is not the host's would replace the first.
        for (const direct::PortRange& range : d.ranges) {
            (range == telling.facts.ports.smbusHost ? watch.host : watch.pair) = range;
        }
        Road road;
        road.kind = Road::Kind::kDirect;
        road.backend =
            std::make_unique<WatchedPorts>(std::move(started->ports), std::move(watch), out);
        road.granted = d.ranges;
        road.keeper = started->pid;
        road.decision = d;
        return road;
    }
};

}  // namespace

// Gathers the facts, decides from them, then carries the decision out. A kernel or direct road
// that meets a setback is not swapped for the other one: it ends as no road, or as kStop when the
// lock is held. `diagnostics` must outlive the returned road, which may still write to it.
Road ChooseRoad(const BusChoice& choice, const ProgramPorts& ports, const std::string& programPath,
                const RoadSystem& system, std::ostream& diagnostics) {
    const MachineFacts facts = GatherFacts(system, ports, choice);
    const RoadDecision decision = Decide(facts, choice);
    Carrying carrying{system,
                      {.programPath = programPath,
                       .programFile = system.programFile,
                       .choice = choice,
                       .facts = facts,
                       .decision = decision,
                       .lockDirectory = system.lockDirectory},
                      diagnostics};
    switch (decision.road) {
        case RoadDecision::Kind::kKernel:
            return carrying.Kernel();
        case RoadDecision::Kind::kDirect:
            return carrying.Direct();
        case RoadDecision::Kind::kNothing:
            break;
    }
    // Reached when Decide itself found no road, so the reasons told are the decision's own and no
    // setback has been added.
    return carrying.Nothing();
}

}  // namespace kelvane::hw::road
