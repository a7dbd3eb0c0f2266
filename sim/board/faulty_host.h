// SPDX-License-Identifier: MIT
#pragma once
// The board's faults of the SMBus host, laid over the register model from
// outside, where a driver would meet them: the model itself stays the host
// as it works, as on the kernel road.
//   stuck busy     HOST_BUSY reads set and the busy period never counts
//                  down; starts are ignored
//   error bit      BUS_ERR reads latched whatever is written, and blocks
//                  starts as any latched bit does
//   garbage data 0 a read of data 0 gives a different junk byte each time,
//                  never the byte the register holds

#include <cstdint>

#include "hw/piix4/piix4_host.h"

namespace kelvane::sim::board {

class FaultyHost {
public:
    // The host must outlive this.
    explicit FaultyHost(hw::piix4::Piix4Host& host) : host_(host) {}

    std::uint8_t Read(std::uint8_t offset);
    void Write(std::uint8_t offset, std::uint8_t value);

    void SetStuckBusy(bool stuck) { stuckBusy_ = stuck; }
    void SetErrorBitStuck(bool stuck) { errorBitStuck_ = stuck; }
    void SetGarbageInData0(bool garbage) { garbageInData0_ = garbage; }

private:
    std::uint8_t JunkByte(std::uint8_t real);

    hw::piix4::Piix4Host& host_;
    bool stuckBusy_ = false;
    bool errorBitStuck_ = false;
    bool garbageInData0_ = false;
    std::uint32_t junkState_ = 0x2545F491;  // any non-zero seed; fixed so runs repeat
    std::uint8_t lastJunk_ = 0;
};

}  // namespace kelvane::sim::board
