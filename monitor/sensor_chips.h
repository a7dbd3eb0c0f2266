// SPDX-License-Identifier: MIT
#pragma once
// Where the two sensor chips sit and which registers hold the temperatures.

#include <cstdint>

inline constexpr std::uint16_t LM78_INDEX_PORT = 0x295;
inline constexpr std::uint16_t LM78_DATA_PORT = 0x296;
inline constexpr std::uint8_t LM78_SMB_READ_ADDR = 0x5B;  // slave 0x2D, read
inline constexpr int LM78_REG_TEMP = 0x27;
inline constexpr int LM75_REG_TEMP = 0;
// Where each chip is looked for and read, as the user is told when it
// gives no answer: the 7-bit SMBus addresses of the two read addresses.
inline constexpr int LM78_SMB_ADDR = LM78_SMB_READ_ADDR >> 1;  // 0x2D

// What a chip reader gives when the chip did not answer: outside the byte,
// so that 255 (-1 C) stays a reading.
inline constexpr int CHIP_NO_ANSWER = -1;
// What the LM78's ISA data port reads with nothing driving it. -1 C is no
// reading a board's system sensor gives, so on that path it is no answer.
inline constexpr std::uint8_t LM78_ISA_NO_ANSWER = 0xFF;
