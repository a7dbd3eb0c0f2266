// SPDX-License-Identifier: MIT
// The LM78 on the simulated board, driven through its ISA pair and through
// the host's ports on the SMBus: one register file behind both, its
// power-on values and serial address register as the data sheet has them,
// and the source it follows.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>

#include "board_fixture.h"

namespace {

using kelvane::sim::board::kDeviceError;
using kelvane::sim::board::kInterrupt;

using namespace kelvane::testing::board_fixture;

struct Lm78Case {
    double set;
    std::uint8_t reads;
};

void PrintTo(const Lm78Case& c, std::ostream* out) { *out << c.set << " C: " << Hex(c.reads); }

class Lm78Temperature : public BoardTest, public ::testing::WithParamInterface<Lm78Case> {};

TEST_P(Lm78Temperature, SameByteOverIsaAndSmbus) {
    const Lm78Case c = GetParam();
    board.SetLm78Temperature(c.set);
    EXPECT_DOUBLE_EQ(board.Lm78Temperature(), static_cast<std::int8_t>(c.reads));
    EXPECT_EQ(IsaRead(kLm78Temperature), c.reads);
    EXPECT_EQ(Transfer(kLm78Read, kLm78Temperature, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), c.reads);
}

INSTANTIATE_TEST_SUITE_P(Values, Lm78Temperature,
                         ::testing::Values(Lm78Case{-3.0, 253}, Lm78Case{-2.5, 253},
                                           Lm78Case{25.9, 25}, Lm78Case{130.0, 125},
                                           Lm78Case{-60.0, 201}),
                         [](const auto& info) { return CelsiusName(info.param.set); });

TEST_F(BoardTest, Lm78PowerOnRegistersAndIsaIndex) {
    EXPECT_EQ(IsaRead(0x40), 0x08);
    EXPECT_EQ(IsaRead(kLm78SerialAddress), 0x2D);
    EXPECT_EQ(IsaRead(0x49) & 0xFE, 0x00);  // what the Linux driver takes as an LM78
    EXPECT_EQ(IsaRead(0x2B), 0x00);

    IsaWrite(0x2B, 0x5C);
    IsaWrite(0x49, 0x5C);  // chip ID is read-only
    EXPECT_EQ(IsaRead(0x2B), 0x5C);
    EXPECT_EQ(IsaRead(0x49), 0x00);

    board.WritePortByte(kIsaIndex, 0x80 | 0x2B);  // bit 7 is the read-only busy bit
    EXPECT_EQ(board.ReadPortByte(kIsaIndex), 0x2B);
    EXPECT_EQ(board.ReadPortByte(kIsaData), 0x5C);
    EXPECT_EQ(board.ReadPortByte(kIsaData), 0x5C);  // no auto-increment
}

TEST_F(BoardTest, Lm78SerialAddressRegisterMovesTheChip) {
    board.SetLm78Temperature(-3.0);
    IsaWrite(kLm78SerialAddress, 0x80 | 0x2E);  // only the low seven bits are the address

    EXPECT_EQ(Transfer(kLm78Read, kLm78Temperature, kStartByteData), kDeviceError);
    EXPECT_EQ(Transfer(0x2E << 1 | 1, kLm78Temperature, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), 253);

    // Moved again over the SMBus itself, by a byte-data write.
    board.WritePortByte(kData0, 0x2C);
    EXPECT_EQ(Transfer(0x2E << 1, kLm78SerialAddress, kStartByteData), kInterrupt);
    EXPECT_EQ(IsaRead(kLm78SerialAddress), 0x2C);
    EXPECT_EQ(Transfer(0x2E << 1 | 1, kLm78Temperature, kStartByteData), kDeviceError);
    EXPECT_EQ(Transfer(0x2C << 1 | 1, kLm78Temperature, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), 253);
}

TEST_F(BoardTest, Lm78AsksItsSourceAtEachTemperatureRead) {
    double next = 40.7;
    int asked = 0;
    board.SetLm78Source([&]() -> std::optional<double> {
        ++asked;
        return next;
    });
    EXPECT_EQ(IsaRead(kLm78Temperature), 40);
    next = -3.0;
    EXPECT_EQ(Transfer(kLm78Read, kLm78Temperature, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), 253);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(IsaRead(0x40), 0x08);
    EXPECT_EQ(asked, 2);
    EXPECT_DOUBLE_EQ(board.Lm78Temperature(), -3.0);

    board.SetLm78Source({});
    board.SetLm78Temperature(12.0);
    EXPECT_EQ(IsaRead(kLm78Temperature), 12);
    EXPECT_EQ(asked, 2);
}

}  // namespace
