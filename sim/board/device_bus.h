// SPDX-License-Identifier: MIT
#pragma once
// The board's own SMBus: the device models on one wire. It runs each
// transfer against every device that answers the address, phase by phase
// as the protocol has them; on a read the open-drain bus gives the AND of
// what they drive.

#include <vector>

#include "hw/piix4/smbus_transfer.h"
#include "sim/board/smbus_device.h"

namespace kelvane::sim::board {

class DeviceBus final : public hw::piix4::TransferBus {
public:
    // The devices must outlive the bus.
    explicit DeviceBus(std::vector<SmbusDevice*> devices);

    hw::piix4::TransferOutcome Run(const hw::piix4::TransferRequest& request) override;

private:
    std::vector<SmbusDevice*> devices_;
};

}  // namespace kelvane::sim::board
