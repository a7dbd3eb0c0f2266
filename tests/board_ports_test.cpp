// SPDX-License-Identifier: MIT
// The one decoding of the I/O space behind every register front: which
// port reaches which host register, which the LM78's ISA pair, and that
// everything else reaches nothing.

#include "hw/piix4/board_ports.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using kelvane::hw::piix4::BoardPortLayout;
using kelvane::hw::piix4::DecodedPort;
using kelvane::hw::piix4::DecodePort;
using kelvane::hw::piix4::PortTarget;

// The board's own numbers, as literals.
constexpr BoardPortLayout kBoard{0x5F00, 0x295, 0x296};

struct PortCase {
    BoardPortLayout layout;
    std::uint16_t port;
    DecodedPort expected;
};

constexpr DecodedPort Host(std::uint8_t offset) { return {PortTarget::kHostRegister, offset}; }
constexpr DecodedPort kIndex{PortTarget::kLm78Index};
constexpr DecodedPort kData{PortTarget::kLm78Data};
constexpr DecodedPort kNothing{};

TEST(BoardPorts, EachPortReachesItsPartAndNoOther) {
    const PortCase cases[] = {
        // The host's eight registers and the ports just outside them.
        {kBoard, 0x5EFF, kNothing},
        {kBoard, 0x5F00, Host(0)},
        {kBoard, 0x5F01, Host(1)},
        {kBoard, 0x5F02, Host(2)},
        {kBoard, 0x5F03, Host(3)},
        {kBoard, 0x5F04, Host(4)},
        {kBoard, 0x5F05, Host(5)},
        {kBoard, 0x5F06, Host(6)},
        {kBoard, 0x5F07, Host(7)},
        {kBoard, 0x5F08, kNothing},
        // The ISA pair, and its neighbours (the chip's base included).
        {kBoard, 0x290, kNothing},
        {kBoard, 0x294, kNothing},
        {kBoard, 0x295, kIndex},
        {kBoard, 0x296, kData},
        {kBoard, 0x297, kNothing},
        // The ends of the I/O space, and a host offset's value as a port.
        {kBoard, 0x0000, kNothing},
        {kBoard, 0x0005, kNothing},
        {kBoard, 0xFFFF, kNothing},
        // The layout, not the board's numbers, says where the parts are.
        {{0x0400, 0x2E, 0x2F}, 0x0403, Host(3)},
        {{0x0400, 0x2E, 0x2F}, 0x5F03, kNothing},
        {{0x0400, 0x2E, 0x2F}, 0x2F, kData},
        {{0x0400, 0x2E, 0x2F}, 0x295, kNothing},
        // A window at the top of the I/O space ends there; it does not wrap.
        {{0xFFF8, 0x295, 0x296}, 0xFFFF, Host(7)},
        {{0xFFFC, 0x295, 0x296}, 0xFFFF, Host(3)},
        {{0xFFFC, 0x295, 0x296}, 0x0000, kNothing},
        {{0xFFFC, 0x295, 0x296}, 0x0003, kNothing},
        // A pair laid inside the host's window is the host's.
        {{0x0290, 0x295, 0x296}, 0x295, Host(5)},
    };
    for (const PortCase& c : cases) {
        const DecodedPort decoded = DecodePort(c.layout, c.port);
        EXPECT_EQ(decoded.target, c.expected.target) << "port 0x" << std::hex << c.port;
        EXPECT_EQ(int{decoded.hostOffset}, int{c.expected.hostOffset})
            << "port 0x" << std::hex << c.port;
    }
}

}  // namespace
