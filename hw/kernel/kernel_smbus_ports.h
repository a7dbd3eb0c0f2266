// SPDX-License-Identifier: MIT
#pragma once
// The ports on the kernel road: the PIIX4 host's registers at 0x5F00-0x5F07
// in front of /dev/i2c-N, and the LM78's ISA pair served over the same
// adapter. The monitor's port traffic stays what it is on the real host;
// no real port is ever touched.
//
// The ISA pair: the index written to 0x295 is remembered, and a read of
// 0x296 is a byte-data read of that register from the LM78 at its SMBus
// address 0x2D (the chip has one register file behind both interfaces).
// A failed read gives 0xFF, as an undriven ISA bus does; writes to 0x296
// go nowhere, because the road only reads.
//
// A kernel transfer that timed out (ETIMEDOUT: the real host never went
// idle) leaves the host busy, as the real one stays, until the monitor's
// next transaction begins (its address write): the monitor's wait then sees
// a host that never goes idle, and gives up on it.

#include <cstdint>
#include <string>

#include "hw/kernel/i2c_dev.h"
#include "hw/kernel/i2c_dev_bus.h"
#include "hw/piix4/board_ports.h"
#include "hw/piix4/piix4_host.h"
#include "io/port_map.h"
#include "io/ports.h"

namespace kelvane::hw::kernel {

// What the road found out at open.
struct KernelRoadSettings {
    AdapterReads reads;  // the reads the adapter can do; the others are never tried
    // The line that told why each chip cannot answer here (empty: nothing
    // stands in its way).
    std::string lm78Reason;
    std::string lm75Reason;
    I2cDevBus::Forcing forcing;  // told of each address a driver holds
};

class KernelSmbusPorts final : public io::PortBackend {
public:
    static constexpr piix4::BoardPortLayout kLayout{
        io::port_map::kHostBase, io::port_map::kLm78IndexPort, io::port_map::kLm78DataPort};
    static constexpr std::uint8_t kLm78Address = io::port_map::kLm78Address;
    static_assert(piix4::kHostPorts == io::port_map::kHostPorts);

    // Takes the open descriptor of /dev/i2c-N; the calls must outlive it.
    KernelSmbusPorts(I2cDevCalls& calls, int fd, KernelRoadSettings settings = {});

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;
    // Set once at open, so any thread may ask.
    std::string NoAnswerReason(io::Chip chip) const override;

private:
    const std::string lm78Reason_;
    const std::string lm75Reason_;
    I2cDevBus bus_;
    piix4::Piix4Host host_{bus_};
    std::uint8_t lm78Index_ = 0;
    bool hostHung_ = false;  // since a transfer timed out in the kernel
};

}  // namespace kelvane::hw::kernel
