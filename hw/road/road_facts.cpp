// SPDX-License-Identifier: MIT
#include "hw/road/road_facts.h"

#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "hw/road/bus_road.h"
#include "hw/road/port_owners.h"
#include "io/port_map.h"

namespace kelvane::hw::road {
namespace {

// A root start for a user looks at the owners as that user: every later
// look is the user's, and the start must see what they will see (a sysfs
// directory only root may read counts against the ports then, not only
// later). Effective ids alone, so that root comes back for the keeper.
class AsTheUser {
public:
    AsTheUser(uid_t uid, gid_t gid) : active_(uid != 0 && geteuid() == 0), egid_(getegid()) {
        if (!active_) return;
        const int count = getgroups(0, nullptr);
        groups_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        if (count > 0 && getgroups(count, groups_.data()) != count) groups_.clear();
        if (setgroups(1, &gid) != 0 || setegid(gid) != 0 || seteuid(uid) != 0) Restore();
    }
    ~AsTheUser() {
        if (active_) Restore();
    }
    AsTheUser(const AsTheUser&) = delete;
    AsTheUser& operator=(const AsTheUser&) = delete;

private:
    void Restore() {
        // Back to root, or no further: a half-changed start must not go on.
        if (seteuid(0) != 0 || setegid(egid_) != 0 ||
            setgroups(groups_.size(), groups_.data()) != 0) {
            std::abort();
        }
    }

    bool active_;
    gid_t egid_;
    std::vector<gid_t> groups_;
};

}  // namespace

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
    // /proc/ioports opened as the program starts (root shows its addresses
    // to itself for the run); the rest read as every later look reads.
    facts.owners = std::make_shared<const PortOwners>(system.root);
    {
        const AsTheUser user(system.keeper.runAsUid, system.keeper.runAsGid);
        facts.hostOwner = facts.owners->Host(ports.smbusHost);
        facts.pairOwner = facts.owners->Lm78Pair(ports.lm78Isa, io::port_map::kLm78IsaBase);
        facts.piix4Function = facts.owners->HasPiix4Function();
    }
    facts.portIo = system.machineHasPortIo;
    facts.rawIoGranted = system.rawIoGranted;
    return facts;
}

}  // namespace kelvane::hw::road
