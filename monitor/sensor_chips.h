#pragma once
// Where the two sensor chips sit and which registers hold the temperatures.

#include <cstdint>

inline constexpr std::uint16_t LM78_INDEX_PORT = 0x295;
inline constexpr std::uint16_t LM78_DATA_PORT = 0x296;
inline constexpr std::uint8_t LM78_SMB_READ_ADDR = 0x5B;  // slave 0x2D, read
inline constexpr int LM78_REG_TEMP = 0x27;
inline constexpr int LM75_REG_TEMP = 0;
