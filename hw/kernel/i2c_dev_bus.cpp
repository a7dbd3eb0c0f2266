// SPDX-License-Identifier: MIT
#include "hw/kernel/i2c_dev_bus.h"

#include <cerrno>
#include <utility>

namespace kelvane::hw::kernel {

using piix4::Protocol;
using piix4::TransferOutcome;
using piix4::TransferResult;

// As the kernel's PIIX4 driver (i2c-piix4) returns them.
piix4::TransferResult ResultOfErrno(int error) {
    switch (error) {
        case ENXIO:  // DEV_ERR: the address was not acknowledged
            return TransferResult::kNoAcknowledge;
        case EAGAIN:  // arbitration lost to another master (other adapters)
        // The host was in use before our transfer began: its status would
        // not clear, or the firmware held its semaphore. Nothing was sent
        // and nothing hangs, so the next transfer may well go through: a
        // collision, not a hung host.
        case EBUSY:
            return TransferResult::kCollision;
        case EIO:        // FAILED or BUS_ERR latched: the transfer failed part-way
        case ETIMEDOUT:  // the host never went idle (see TakeTimedOut)
        default:         // whatever else went wrong
            return TransferResult::kFailed;
    }
}

I2cDevBus::I2cDevBus(I2cDevCalls& calls, int fd, AdapterReads reads, Forcing forcing, bool mayForce)
    : calls_(calls), fd_(fd), reads_(reads), forcing_(std::move(forcing)), mayForce_(mayForce) {}

I2cDevBus::~I2cDevBus() { calls_.Close(fd_); }

Status I2cDevBus::Aim(std::uint8_t address) {
    const std::size_t slot = address & 0x7F;
    if (!forced_[slot]) {
        const Status aimed = calls_.UseAddress(fd_, address, false);
        if (aimed || aimed.error().code != EBUSY || !mayForce_) return aimed;
        forced_[slot] = true;
        if (forcing_) forcing_(address);
    }
    return calls_.UseAddress(fd_, address, true);
}

Result<std::uint16_t> I2cDevBus::Read(std::uint8_t address, Protocol protocol,
                                      std::uint8_t command) {
    if (aimedAt_ != address) {
        if (const Status aimed = Aim(address); !aimed) {
            aimedAt_.reset();
            return aimed.error();
        }
        aimedAt_ = address;
    }
    if (protocol == Protocol::kWordData) return calls_.ReadWordData(fd_, command);
    const Result<std::uint8_t> byte = calls_.ReadByteData(fd_, command);
    if (!byte) return byte.error();
    return *byte;
}

TransferOutcome I2cDevBus::Run(const piix4::TransferRequest& request) {
    timedOut_ = false;
    const bool canRead = (request.protocol == Protocol::kByteData && reads_.byteData) ||
                         (request.protocol == Protocol::kWordData && reads_.wordData);
    if (!request.read || !canRead) return {.result = TransferResult::kFailed};

    const Result<std::uint16_t> value = Read(request.address, request.protocol, request.command);
    if (!value) {
        timedOut_ = value.error().code == ETIMEDOUT;
        return {.result = ResultOfErrno(value.error().code)};
    }
    TransferOutcome outcome{.result = TransferResult::kDone,
                            .data0 = static_cast<std::uint8_t>(*value & 0xFF)};
    // The kernel's word holds the first byte on the wire in its low half.
    if (request.protocol == Protocol::kWordData) {
        outcome.data1 = static_cast<std::uint8_t>((*value >> 8) & 0xFF);
    }
    return outcome;
}

Result<std::uint8_t> I2cDevBus::ReadByteData(std::uint8_t address, std::uint8_t command) {
    if (!reads_.byteData) return Error(EOPNOTSUPP);
    const Result<std::uint16_t> value = Read(address, Protocol::kByteData, command);
    if (!value) return value.error();
    return static_cast<std::uint8_t>(*value & 0xFF);
}

}  // namespace kelvane::hw::kernel
