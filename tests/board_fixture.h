// SPDX-License-Identifier: MIT
#pragma once
// The simulated board driven through its ports, the way the monitor (or a
// real driver) would: the fixture of the suites of the board's parts, whose
// expected bytes come from the chips' data sheets.

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host_bytes.h"
#include "sim/board/simulated_board.h"
#include "testing/board_ports.h"

namespace kelvane::testing::board_fixture {

using namespace board_ports;
using namespace host_bytes;

// LM78 registers.
inline constexpr std::uint8_t kLm78Temperature = 0x27;
inline constexpr std::uint8_t kLm78SerialAddress = 0x48;

// A test name from a temperature: 25.5 -> "25_5C", -0.5 -> "Minus0_5C".
inline std::string CelsiusName(double celsius) {
    std::ostringstream text;
    text << (celsius < 0 ? "Minus" : "") << std::abs(celsius) << 'C';
    std::string name = text.str();
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name;
}

class BoardTest : public ::testing::Test {
protected:
    BoardTest() { board.SetSleeps(false); }

    void Start(std::uint8_t address, std::uint8_t command, std::uint8_t control) {
        board.WritePortByte(kAddress, address);
        board.WritePortByte(kCommand, command);
        board.WritePortByte(kControl, control);
    }
    std::uint8_t Status() { return board.ReadPortByte(kStatus); }
    void ClearStatus() { board.WritePortByte(kStatus, kAllLatched); }
    std::uint8_t Data0() { return board.ReadPortByte(kData0); }
    std::uint8_t Data1() { return board.ReadPortByte(kData1); }
    void SetData(std::uint8_t data0, std::uint8_t data1) {
        board.WritePortByte(kData0, data0);
        board.WritePortByte(kData1, data1);
    }

    // A complete read as a driver does it; returns the status that ended it.
    std::uint8_t Transfer(std::uint8_t address, std::uint8_t command, std::uint8_t control) {
        ClearStatus();
        Start(address, command, control);
        return Status();
    }

    std::uint8_t IsaRead(std::uint8_t index) {
        board.WritePortByte(kIsaIndex, index);
        return board.ReadPortByte(kIsaData);
    }
    void IsaWrite(std::uint8_t index, std::uint8_t value) {
        board.WritePortByte(kIsaIndex, index);
        board.WritePortByte(kIsaData, value);
    }

    sim::board::SimulatedBoard board;
};

}  // namespace kelvane::testing::board_fixture
