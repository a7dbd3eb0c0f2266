// SPDX-License-Identifier: MIT
#pragma once
// Where the two sensor chips sit and which registers hold the temperatures.

#include <cstdint>

#include "io/port_map.h"

inline constexpr std::uint16_t LM78_INDEX_PORT = kelvane::io::port_map::kLm78IndexPort;
inline constexpr std::uint16_t LM78_DATA_PORT = kelvane::io::port_map::kLm78DataPort;
inline constexpr std::uint8_t LM78_SMB_READ_ADDR =
    kelvane::io::port_map::ReadAddressByte(kelvane::io::port_map::kLm78Address);
inline constexpr int LM78_REG_TEMP = kelvane::io::port_map::kLm78TemperatureRegister;
inline constexpr int LM75_REG_TEMP = kelvane::io::port_map::kLm75TemperatureRegister;
// Where the LM78 is looked for and read, as the user is told when it gives
// no answer: the 7-bit SMBus address of its read address.
inline constexpr int LM78_SMB_ADDR = LM78_SMB_READ_ADDR >> 1;

// What a chip reader gives when the chip did not answer: outside the byte,
// so that 255 (-1 C) stays a reading.
inline constexpr int CHIP_NO_ANSWER = -1;
// What the LM78's ISA data port reads with nothing driving it. -1 C is no
// reading a board's system sensor gives, so on that path it is no answer.
inline constexpr std::uint8_t LM78_ISA_NO_ANSWER = 0xFF;
