// SPDX-License-Identifier: MIT
#pragma once
// The kernel's SMBus behind the PIIX4 host's registers: each transfer the
// host starts is one transfer through /dev/i2c-N, so the kernel serialises
// it with its own drivers' transfers. The road only ever reads: anything
// but a byte-data or word-data read ends as FAILED without reaching the
// kernel, and so does a read the adapter cannot do.
//
// An address is aimed at as i2c-tools do: I2C_SLAVE first, and only when
// the kernel says a driver holds it (EBUSY), I2C_SLAVE_FORCE, once told.
// That is safe here: every transfer made through the descriptor is a read
// through a command byte, which changes nothing in the chip the driver
// relies on.

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "hw/kernel/i2c_dev.h"
#include "hw/piix4/smbus_transfer.h"
#include "hw/result.h"

namespace kelvane::hw::kernel {

class I2cDevBus final : public piix4::TransferBus {
public:
    // Told once per address a driver holds, before the bus reads it anyway.
    using Forcing = std::function<void(std::uint8_t address)>;

    // Takes the open descriptor and closes it; the calls must outlive the bus.
    // With `mayForce` false, an address a driver holds is no answer.
    I2cDevBus(I2cDevCalls& calls, int fd, AdapterReads reads = {}, Forcing forcing = {},
              bool mayForce = true);
    ~I2cDevBus() override;
    I2cDevBus(const I2cDevBus&) = delete;
    I2cDevBus& operator=(const I2cDevBus&) = delete;

    piix4::TransferOutcome Run(const piix4::TransferRequest& request) override;

    // One byte-data read, outside the host's registers.
    Result<std::uint8_t> ReadByteData(std::uint8_t address, std::uint8_t command);

    // Whether the last transfer Run made timed out in the kernel (ETIMEDOUT):
    // its host never went idle. Asking clears it.
    bool TakeTimedOut() { return std::exchange(timedOut_, false); }

private:
    Status Aim(std::uint8_t address);
    // The kernel's byte or word.
    Result<std::uint16_t> Read(std::uint8_t address, piix4::Protocol protocol,
                               std::uint8_t command);

    I2cDevCalls& calls_;
    int fd_;
    AdapterReads reads_;
    Forcing forcing_;
    bool mayForce_;
    std::optional<std::uint8_t> aimedAt_;  // the slave address the descriptor uses now
    std::bitset<128> forced_;              // addresses a driver holds
    bool timedOut_ = false;
};

// How the host reports a kernel transfer that failed with this errno.
piix4::TransferResult ResultOfErrno(int error);

}  // namespace kelvane::hw::kernel
