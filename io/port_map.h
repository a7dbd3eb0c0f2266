// SPDX-License-Identifier: MIT
#pragma once
// Where the board's parts sit: the one map of the machine that the board
// model, the kernel road, the port keeper and the road's ownership checks
// all take their numbers from. (The monitor keeps its own names for the
// same numbers; the tests write them out literally, so that a wrong
// number here cannot hide behind itself.)

#include <cstdint>

namespace kelvane::io::port_map {

// The PIIX4-style SMBus host: eight registers from its base, of which the
// monitor uses the first six (status through data 0).
inline constexpr std::uint16_t kHostBase = 0x5F00;
inline constexpr std::uint16_t kHostPorts = 8;
inline constexpr std::uint16_t kHostStatus = kHostBase + 0;
inline constexpr std::uint16_t kHostControl = kHostBase + 2;
inline constexpr std::uint16_t kHostCommand = kHostBase + 3;
inline constexpr std::uint16_t kHostAddress = kHostBase + 4;
inline constexpr std::uint16_t kHostData0 = kHostBase + 5;
// Status through data 0: the ports a monitor on the raw road is granted.
inline constexpr std::uint16_t kHostPortsUsed = kHostData0 - kHostBase + 1;

// The LM78 on the ISA bus: its base, as a kernel driver's platform device
// is numbered after it (lm78.656, nct6775.656), and the index/data pair at
// base + 5 and + 6 through which its registers are reached.
inline constexpr std::uint16_t kLm78IsaBase = 0x290;
inline constexpr std::uint16_t kLm78IndexPort = kLm78IsaBase + 5;
inline constexpr std::uint16_t kLm78DataPort = kLm78IsaBase + 6;
inline constexpr std::uint16_t kLm78PairPorts = 2;

// The chips' 7-bit SMBus addresses, and the address byte a read of each
// puts in the host's address register.
inline constexpr std::uint8_t kLm78Address = 0x2D;
inline constexpr std::uint8_t kLm75Address = 0x4C;
constexpr std::uint8_t ReadAddressByte(std::uint8_t address) {
    return static_cast<std::uint8_t>(address << 1 | 1);
}
constexpr std::uint8_t WriteAddressByte(std::uint8_t address) {
    return static_cast<std::uint8_t>(address << 1);
}

// The registers that hold the temperatures, in each chip.
inline constexpr std::uint8_t kLm78TemperatureRegister = 0x27;
inline constexpr std::uint8_t kLm75TemperatureRegister = 0;

}  // namespace kelvane::io::port_map
