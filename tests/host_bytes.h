// SPDX-License-Identifier: MIT
#pragma once
// What the host-level suites write to the SMBus host's registers, as
// literals (a wrong constant in the code under test cannot hide behind its
// own), and a byte as their messages print it.

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

namespace kelvane::testing::host_bytes {

// Host control: start | protocol in bits 4-2, or kill.
inline constexpr std::uint8_t kStartQuick = 0x40;     // start | protocol 000
inline constexpr std::uint8_t kStartByte = 0x44;      // start | protocol 001
inline constexpr std::uint8_t kStartByteData = 0x48;  // start | protocol 010
inline constexpr std::uint8_t kStartWordData = 0x4C;  // start | protocol 011
inline constexpr std::uint8_t kStartBlock = 0x54;     // start | protocol 101
inline constexpr std::uint8_t kKill = 0x02;
inline constexpr std::uint8_t kAllLatched = 0x1E;

// Host address: the slave address << 1 | read.
inline constexpr std::uint8_t kLm75Write = 0x98;
inline constexpr std::uint8_t kLm75Read = 0x99;
inline constexpr std::uint8_t kLm78Read = 0x5B;  // 0x2D << 1 | 1
inline constexpr std::uint8_t kNobodyRead = 0xA1;

inline std::string Hex(std::uint8_t byte) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int{byte};
    return text.str();
}

}  // namespace kelvane::testing::host_bytes
