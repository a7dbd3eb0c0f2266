// SPDX-License-Identifier: MIT
#pragma once
// The road choice as a decision over the machine's facts: which road, which
// ranges are granted, and for each chip why it cannot answer, as reasons
// with no words in them (road_words.h words them). Pure: the same facts
// always give the same decision.

#include <optional>
#include <string>
#include <vector>

#include "hw/direct/port_io.h"
#include "hw/road/bus_option.h"
#include "hw/road/road_facts.h"

namespace kelvane::hw::road {

// Why the road is what it is, or why a chip cannot answer on it.
enum class Reason {
    kNone,  // nothing to say: the default road, or nothing in the chip's way

    // Decided from the facts.
    kAdapterAsked,     // the kernel road on the adapter --bus=i2c-dev:N names
    kPortsTaken,       // the direct road on both ranges
    kPairOwned,        // the direct road on the host alone: a driver owns the LM78's pair
    kNoPortIo,         // the machine has no I/O ports
    kHostOwned,        // a kernel driver owns the SMBus host
    kNoPiix4Function,  // nothing on the PCI bus says a PIIX4 host is there
    kNotGranted,       // no adapter, and no consent to the raw ports

    // Met while carrying the decision out.
    kNoI2cDevModule,       // no device node, and the i2c-dev module is not loaded
    kNoDeviceNode,         // no device node for the adapter
    kDeviceNotAllowed,     // the device node may not be opened
    kDeviceUnopenable,     // the device node fails to open otherwise
    kFunctionsUnknown,     // the adapter cannot say what it can do
    kNoByteData,           // the adapter cannot do the LM78's reads
    kNoWordData,           // the adapter cannot do the LM75's reads
    kNeitherRead,          // the adapter cannot do either chip's reads
    kLockHeld,             // another monitor holds the ports: the program stops
    kLockNotOurs,          // a file at the lock's path that the lock leaves alone
    kLockOfAnotherUser,    // the lock file belongs to another user, who could swap it
    kLockUntakable,        // the lock cannot be taken
    kNoPortAccess,         // the keeper was refused the ports
    kKeeperDropFailed,     // the keeper could not give up its privileges
    kKeeperConfineFailed,  // the keeper could not confine itself
    kKeeperLost,           // the keeper did not start
};

struct RoadDecision {
    // A later road (the kernel's hwmon readings) is one more kind.
    enum class Kind { kKernel, kDirect, kNothing };
    Kind road = Kind::kNothing;
    Reason why = Reason::kNone;  // the road's own account
    int adapter = -1;            // kKernel: N of /dev/i2c-N
    std::optional<std::string> adapterName = {};
    std::vector<direct::PortRange> ranges = {};  // kDirect: the ranges granted
    Reason lm78 = Reason::kNone;                 // why the LM78 cannot answer
    Reason lm75 = Reason::kNone;                 // why the LM75 cannot answer

    friend bool operator==(const RoadDecision&, const RoadDecision&) = default;
};

RoadDecision Decide(const MachineFacts& facts, const BusChoice& choice);

}  // namespace kelvane::hw::road
