// SPDX-License-Identifier: MIT
#pragma once
// Which part of the board a port reaches: one of the PIIX4 host's eight
// registers, the LM78's ISA index or data port, or nothing at all. The one
// decoding of the I/O space that every register front (the simulated
// board, the kernel road) answers through; where the parts sit is theirs
// to say (the board's numbers are in io/port_map.h, which this pure model
// does not see).

#include <cstdint>

namespace kelvane::hw::piix4 {

// The host's registers take this many ports from its base.
inline constexpr std::uint16_t kHostPorts = 8;

struct BoardPortLayout {
    std::uint16_t hostBase;
    std::uint16_t lm78IndexPort;
    std::uint16_t lm78DataPort;
};

enum class PortTarget { kNothing, kHostRegister, kLm78Index, kLm78Data };

struct DecodedPort {
    PortTarget target = PortTarget::kNothing;
    std::uint8_t hostOffset = 0;  // the register's offset from the base; kHostRegister only

    friend bool operator==(const DecodedPort&, const DecodedPort&) = default;
};

// The host's window first: a pair placed inside it would never be reached,
// as on a board where the host's decoder answers first.
constexpr DecodedPort DecodePort(const BoardPortLayout& layout, std::uint16_t port) {
    // In int: a window at the top of the I/O space does not wrap round to 0.
    if (port >= layout.hostBase && int{port} < int{layout.hostBase} + kHostPorts) {
        return {PortTarget::kHostRegister, static_cast<std::uint8_t>(port - layout.hostBase)};
    }
    if (port == layout.lm78IndexPort) return {PortTarget::kLm78Index};
    if (port == layout.lm78DataPort) return {PortTarget::kLm78Data};
    return {};
}

}  // namespace kelvane::hw::piix4
