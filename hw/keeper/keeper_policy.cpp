// SPDX-License-Identifier: MIT
#include "hw/keeper/keeper_policy.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kelvane::hw::keeper {
namespace {
namespace map = io::port_map;
}  // namespace

// Steps through a transaction as address, command and start, each allowed only from the step
// before. AllowsRead and AllowsWrite change that state as well as judge it, so each operation must
// be put to them once, in the order it is carried out, and Read must follow an allowed read.
bool KeeperPolicy::AllowsRead(std::uint16_t port) {
    // Only a status read leaves a transaction on its way: the waits between
    // its address, its command and its start are made of them.
    if (port == map::kHostStatus) return true;
    // Any other read, even a refused one, breaks off the transaction and voids the kept status;
    // indexWritten_ stays.
    transaction_.reset();
    lastStatus_.reset();
    if (port == map::kHostData0) return true;
    return port == map::kLm78DataPort && indexWritten_;
}

void KeeperPolicy::Read(std::uint16_t port, std::uint8_t value) {
    if (port == map::kHostStatus) lastStatus_ = value;
}

bool KeeperPolicy::AllowsWrite(std::uint16_t port, std::uint8_t value) {
    // Taken out on each write, so one status read permits one write-back at most: after reading
    // 0x42, a first write of 0x42 passes and a second finds nothing to match.
    const std::optional<std::uint8_t> status = std::exchange(lastStatus_, std::nullopt);
    if (port == map::kHostStatus) return status == value;

    // Emptied before the switch, so a refused or misplaced write leaves no transaction behind.
    const std::optional<Transaction> transaction = std::exchange(transaction_, std::nullopt);
    switch (port) {
        case map::kHostAddress: {
            const auto* read =
                std::find_if(std::begin(kMonitorReads), std::end(kMonitorReads),
                             [&](const SmbusRead& r) { return r.addressByte == value; });
            if (read == std::end(kMonitorReads)) return false;
            transaction_ = Transaction{static_cast<std::size_t>(read - kMonitorReads), false};
            return true;
        }
        case map::kHostCommand:
            if (!transaction || transaction->commandWritten ||
                kMonitorReads[transaction->read].command != value) {
                return false;
            }
            transaction_ = Transaction{transaction->read, true};
            return true;
        case map::kHostControl:
            if (!transaction || !transaction->commandWritten ||
                kMonitorReads[transaction->read].control != value) {
                return false;
            }
            // The transaction stays empty from here, so another start needs its address and
            // command again.
            startedAddress_ = kMonitorReads[transaction->read].addressByte;
            return true;
        case map::kLm78IndexPort:
            if (std::find(std::begin(kLm78Indexes), std::end(kLm78Indexes), value) ==
                std::end(kLm78Indexes)) {
                return false;
            }
            // Never cleared, so later data reads need no new index write.
            indexWritten_ = true;
            return true;
        default:
            return false;
    }
}

}  // namespace kelvane::hw::keeper
