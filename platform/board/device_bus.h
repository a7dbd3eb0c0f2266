#pragma once
// The board's own SMBus: the device models on one wire. It runs each
// transfer against every device that answers the address, phase by phase
// as the protocol has them; on a read the open-drain bus gives the AND of
// what they drive.

#include <vector>

#include "platform/board/smbus_device.h"
#include "platform/board/smbus_transfer.h"

namespace platform::board {

class DeviceBus final : public TransferBus {
public:
    // The devices must outlive the bus.
    explicit DeviceBus(std::vector<SmbusDevice*> devices);

    TransferOutcome Run(const TransferRequest& request) override;

private:
    std::vector<SmbusDevice*> devices_;
};

}  // namespace platform::board
