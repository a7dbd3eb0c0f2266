// SPDX-License-Identifier: MIT
// The LM75 on the simulated board's SMBus, driven through the host's ports
// the way the monitor (or a real driver) would: the temperature, Thyst and
// Tos registers as the data sheet has them, and the source it follows.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "board_fixture.h"

namespace {

using kelvane::sim::board::kInterrupt;

using namespace kelvane::testing::board_fixture;

struct Lm75Case {
    double set;
    double held;
    std::uint8_t msb;
    std::uint8_t lsb;
};

void PrintTo(const Lm75Case& c, std::ostream* out) {
    *out << c.set << " C, held as " << c.held << " C: " << Hex(c.msb) << ' ' << Hex(c.lsb);
}

class Lm75Temperature : public BoardTest, public ::testing::WithParamInterface<Lm75Case> {};

TEST_P(Lm75Temperature, WordReadSendsMsbFirstAndByteReadSendsMsb) {
    const Lm75Case c = GetParam();
    board.SetLm75Temperature(c.set);
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), c.held);

    // Spelled out port by port: address and command go in before control, because the control
    // write starts the transfer with whatever the registers then hold.
    board.WritePortByte(kAddress, kLm75Read);
    board.WritePortByte(kCommand, 0x00);
    board.WritePortByte(kControl, kStartWordData);
    EXPECT_EQ(board.ReadPortByte(kStatus), kInterrupt);
    EXPECT_EQ(board.ReadPortByte(kData0), c.msb);
    EXPECT_EQ(board.ReadPortByte(kData1), c.lsb);

    // 0x5A marks data 1. The word read left 0x00 or 0x80 there, so only a fresh value shows that
    // the byte read does not write it.
    SetData(0x00, 0x5A);
    EXPECT_EQ(Transfer(kLm75Read, 0x00, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), c.msb);
    EXPECT_EQ(Data1(), 0x5A);  // a byte read leaves data 1 alone
}

// The last two rows lie outside the range and stop at its ends: -60 is held as -55, whose MSB is
// 256 - 55 = 201, or 0xC9.
INSTANTIATE_TEST_SUITE_P(
    Values, Lm75Temperature,
    ::testing::Values(Lm75Case{25.0, 25.0, 25, 0x00}, Lm75Case{25.5, 25.5, 25, 0x80},
                      Lm75Case{-0.5, -0.5, 0xFF, 0x80}, Lm75Case{-5.0, -5.0, 0xFB, 0x00},
                      Lm75Case{125.0, 125.0, 125, 0x00}, Lm75Case{-55.0, -55.0, 0xC9, 0x00},
                      Lm75Case{25.9, 25.5, 25, 0x80},    // floor
                      Lm75Case{-0.2, -0.5, 0xFF, 0x80},  // floor
                      Lm75Case{130.0, 125.0, 125, 0x00}, Lm75Case{-60.0, -55.0, 0xC9, 0x00}),
    [](const auto& info) { return CelsiusName(info.param.set); });

TEST_F(BoardTest, Lm75PowerOnRegisters) {
    struct {
        std::uint8_t pointer, msb, lsb;
    } const cases[] = {{1, 0x00, 0x00}, {2, 75, 0x00}, {3, 80, 0x00}};
    for (const auto& c : cases) {
        // As an int the pointer prints as a number in the trace; a uint8_t would print as a
        // character.
        SCOPED_TRACE(int{c.pointer});
        EXPECT_EQ(Transfer(kLm75Read, c.pointer, kStartWordData), kInterrupt);
        EXPECT_EQ(Data0(), c.msb);
        EXPECT_EQ(Data1(), c.lsb);
    }
}

TEST_F(BoardTest, Lm75WordWriteSetsLimitButNotTemperature) {
    board.SetLm75Temperature(30.0);
    SetData(0x55, 0x80);  // 85.5 C
    EXPECT_EQ(Transfer(kLm75Write, 3, kStartWordData), kInterrupt);
    // The write to pointer 0 also ends as done, so the status cannot tell that the chip dropped
    // the data. The reads below have to show it.
    EXPECT_EQ(Transfer(kLm75Write, 0, kStartWordData), kInterrupt);

    EXPECT_EQ(Transfer(kLm75Read, 3, kStartWordData), kInterrupt);
    EXPECT_EQ(Data0(), 0x55);
    EXPECT_EQ(Data1(), 0x80);
    EXPECT_EQ(Transfer(kLm75Read, 0, kStartWordData), kInterrupt);
    EXPECT_EQ(Data0(), 30);
    EXPECT_EQ(Data1(), 0x00);
    EXPECT_EQ(Transfer(kLm75Read, 1, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), 0x00);  // nor the configuration next to it
}

TEST_F(BoardTest, Lm75AsksItsSourceAtEachTemperatureRead) {
    // The empty answer keeps the last reading, so the second read gives 30 again. A fourth
    // question would make at() throw.
    std::vector<std::optional<double>> answers = {30.0, std::nullopt, -10.25};
    std::size_t asked = 0;
    board.SetLm75Source([&]() { return answers.at(asked++); });

    // -10.5 times 256 is -2688, or 0xF580: an MSB of -11 plus the half degree in the LSB.
    struct {
        std::uint8_t msb, lsb;
    } const expected[] = {{30, 0x00}, {30, 0x00}, {0xF5, 0x80}};  // -10.25 floors to -10.5
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Transfer(kLm75Read, 0, kStartWordData), kInterrupt);
        EXPECT_EQ(asked, i + 1);
        EXPECT_EQ(Data0(), expected[i].msb);
        EXPECT_EQ(Data1(), expected[i].lsb);
    }
    // Reads the held value without asking the source again, as the count at the end confirms.
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), -10.5);

    EXPECT_EQ(Transfer(kLm75Read, 3, kStartWordData), kInterrupt);  // Tos is no conversion
    EXPECT_EQ(asked, answers.size());
}

}  // namespace
