// SPDX-License-Identifier: MIT
#include "hw/road/road_decision.h"

namespace kelvane::hw::road {
namespace {

RoadDecision Nothing(Reason why) {
    return {.road = RoadDecision::Kind::kNothing, .why = why, .lm78 = why, .lm75 = why};
}

RoadDecision Kernel(int adapter, std::optional<std::string> name, Reason why) {
    return {.road = RoadDecision::Kind::kKernel,
            .why = why,
            .adapter = adapter,
            .adapterName = std::move(name)};
}

// The raw ports, on whatever a kernel driver leaves of them. The checks are
// the same whether asked for or consented to; only the grant differs.
RoadDecision Ports(const MachineFacts& facts, bool asked) {
    if (!facts.portIo) return Nothing(Reason::kNoPortIo);
    if (facts.hostOwner) return Nothing(Reason::kHostOwned);
    if (!facts.piix4Function) return Nothing(Reason::kNoPiix4Function);
    // --bus=ports needs no consent: the kernel refuses the ports without it.
    if (!asked && !facts.rawIoGranted) return Nothing(Reason::kNotGranted);
    if (facts.pairOwner) {
        return {.road = RoadDecision::Kind::kDirect,
                .why = Reason::kPairOwned,
                .ranges = {facts.ports.smbusHost},
                .lm78 = Reason::kPairOwned};
    }
    return {.road = RoadDecision::Kind::kDirect,
            .why = Reason::kPortsTaken,
            .ranges = {facts.ports.lm78Isa, facts.ports.smbusHost}};
}

}  // namespace

RoadDecision Decide(const MachineFacts& facts, const BusChoice& choice) {
    switch (choice.mode) {
        case BusChoice::Mode::kAuto:
            if (facts.hostAdapter) {
                return Kernel(facts.hostAdapter->number, facts.hostAdapter->name, Reason::kNone);
            }
            return Ports(facts, false);
        case BusChoice::Mode::kI2cDev:
            return Kernel(choice.adapter, facts.askedName, Reason::kAdapterAsked);
        case BusChoice::Mode::kPorts:
            return Ports(facts, true);
    }
    return Nothing(Reason::kNone);
}

}  // namespace kelvane::hw::road
