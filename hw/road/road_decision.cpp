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

// The hwmon road; with `shared`, each chip no driver holds and no sensor
// was named for is read itself on the host's adapter, where there is one.
RoadDecision Hwmon(const MachineFacts& facts, const BusChoice& choice, Reason why, bool shared,
                   Reason registerRoad = Reason::kNone) {
    RoadDecision d{.road = RoadDecision::Kind::kHwmon, .why = why, .registerRoad = registerRoad};
    if (shared && facts.hostAdapter) {
        d.adapter = facts.hostAdapter->number;
        d.adapterName = facts.hostAdapter->name;
        d.lm78Itself = !facts.lm78Holder && choice.sysSensor.empty();
        d.lm75Itself = !facts.lm75Holder && choice.cpuSensor.empty();
    }
    return d;
}

}  // namespace

RoadDecision Decide(const MachineFacts& facts, const BusChoice& choice) {
    switch (choice.mode) {
        case BusChoice::Mode::kAuto: {
            if (facts.hwmonOffered && (!choice.sysSensor.empty() || !choice.cpuSensor.empty())) {
                return Hwmon(facts, choice, Reason::kSensorNamed, true);
            }
            if (facts.hostAdapter) {
                // Never past a driver: where one holds a chip, its reading is the chip's.
                if (facts.hwmonOffered && (facts.lm78Holder || facts.lm75Holder)) {
                    return Hwmon(facts, choice, Reason::kDriversHold, true);
                }
                return Kernel(facts.hostAdapter->number, facts.hostAdapter->name, Reason::kNone);
            }
            RoadDecision ports = Ports(facts, false);
            if (ports.road == RoadDecision::Kind::kNothing && facts.hwmonOffered) {
                return Hwmon(facts, choice, Reason::kNoRegisterRoad, false, ports.why);
            }
            return ports;
        }
        case BusChoice::Mode::kHwmon:
            return Hwmon(facts, choice, Reason::kHwmonAsked, false);
        case BusChoice::Mode::kI2cDev:
            return Kernel(choice.adapter, facts.askedName, Reason::kAdapterAsked);
        case BusChoice::Mode::kPorts:
            return Ports(facts, true);
    }
    return Nothing(Reason::kNone);
}

}  // namespace kelvane::hw::road
