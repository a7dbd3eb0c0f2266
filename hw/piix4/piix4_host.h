// SPDX-License-Identifier: MIT
#pragma once
// The SMBus host controller, with the PIIX4 register layout:
//   0 host status   bit 0 busy (read-only), bits 1-4 latched, cleared by writing 1
//   2 host control  bit 6 start (reads 0), bits 4-2 protocol, bit 1 kill
//   3 host command  4 host address (slave << 1 | read)  5 data 0  6 data 1
// Offsets 1 (reserved) and 7 (block data; no block buffer is modelled) read
// 0x00 and ignore writes.
//
// A start hands the whole transfer to the bus behind the host at once; what
// the host shows of it (data registers, latched bits) appears when the busy
// period, counted in status reads, is over. Nothing here depends on what
// that bus is. The model is the host as it works: faults and a record of
// the traffic belong to whoever puts it on a board (see sim/board).

#include <cstdint>
#include <optional>

#include "hw/piix4/smbus_transfer.h"

namespace kelvane::hw::piix4 {

class Piix4Host {
public:
    static constexpr std::uint8_t kStatusOffset = 0;
    static constexpr std::uint8_t kControlOffset = 2;
    static constexpr std::uint8_t kCommandOffset = 3;
    static constexpr std::uint8_t kAddressOffset = 4;
    static constexpr std::uint8_t kData0Offset = 5;
    static constexpr std::uint8_t kData1Offset = 6;

    // Host control bits.
    static constexpr std::uint8_t kKillBit = 0x02;
    static constexpr std::uint8_t kStartBit = 0x40;
    // Host control's protocol field (bits 4-2), for the two reads a monitor makes.
    static constexpr std::uint8_t kByteDataProtocol = 2 << 2;
    static constexpr std::uint8_t kWordDataProtocol = 3 << 2;

    // The bus must outlive the host.
    explicit Piix4Host(TransferBus& bus);

    std::uint8_t Read(std::uint8_t offset);
    void Write(std::uint8_t offset, std::uint8_t value);

    // How many status reads a started transfer keeps HOST_BUSY set.
    void SetBusyReads(unsigned reads) { busyReads_ = reads; }

    // The latched status bits, without the status read that would count a
    // busy period down.
    std::uint8_t LatchedBits() const { return status_; }

    // Told of each transfer the host starts; nullptr for none. It must
    // outlive the host or be taken off first.
    void SetObserver(TransactionObserver* observer) { observer_ = observer; }

private:
    struct Pending {
        unsigned busyReadsLeft = 0;
        std::optional<std::uint8_t> data0;  // set only by a completed read
        std::optional<std::uint8_t> data1;
        std::uint8_t status = 0;
    };

    std::uint8_t ReadStatus();
    void WriteControl(std::uint8_t value);
    void Start();
    void Complete();

    TransferBus& bus_;

    std::uint8_t status_ = 0;
    std::uint8_t control_ = 0;
    std::uint8_t command_ = 0;
    std::uint8_t address_ = 0;
    std::uint8_t data0_ = 0;
    std::uint8_t data1_ = 0;
    std::optional<Pending> pending_;

    unsigned busyReads_ = 0;
    TransactionObserver* observer_ = nullptr;
};

}  // namespace kelvane::hw::piix4
