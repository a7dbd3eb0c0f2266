// SPDX-License-Identifier: MIT
#pragma once
// The board's I/O ports as the tests name them, written out as numbers so
// that a wrong constant in the code under test cannot hide behind its own.

#include <cstdint>

namespace kelvane::testing::board_ports {

inline constexpr std::uint16_t kStatus = 0x5F00;
inline constexpr std::uint16_t kControl = 0x5F02;
inline constexpr std::uint16_t kCommand = 0x5F03;
inline constexpr std::uint16_t kAddress = 0x5F04;
inline constexpr std::uint16_t kData0 = 0x5F05;
inline constexpr std::uint16_t kData1 = 0x5F06;
inline constexpr std::uint16_t kIsaIndex = 0x295;
inline constexpr std::uint16_t kIsaData = 0x296;

}  // namespace kelvane::testing::board_ports
