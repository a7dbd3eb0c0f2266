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

#include <cstdint>

#include "hw/kernel/i2c_dev.h"
#include "hw/kernel/i2c_dev_bus.h"
#include "hw/piix4/piix4_host.h"
#include "io/ports.h"

namespace kelvane::hw::kernel {

class KernelSmbusPorts final : public io::PortBackend {
public:
    static constexpr piix4::PortWindow kHostPorts{};
    static constexpr std::uint16_t kLm78IndexPort = 0x295;
    static constexpr std::uint16_t kLm78DataPort = 0x296;
    static constexpr std::uint8_t kLm78Address = 0x2D;

    // Takes the open descriptor of /dev/i2c-N; the calls must outlive it.
    KernelSmbusPorts(I2cDevCalls& calls, int fd);

    std::uint8_t ReadPortByte(std::uint16_t port) override;
    void WritePortByte(std::uint16_t port, std::uint8_t value) override;
    void Sleep(std::uint32_t milliseconds) override;

private:
    I2cDevBus bus_;
    piix4::Piix4Host host_{bus_};
    std::uint8_t lm78Index_ = 0;
};

}  // namespace kelvane::hw::kernel
