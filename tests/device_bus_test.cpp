// SPDX-License-Identifier: MIT
// The board's SMBus behind the host: what each protocol puts on the wire
// for the devices on it, and what two devices at one address drive at once.

#include <gtest/gtest.h>

#include <cstdint>

#include "board_fixture.h"

namespace {

using kelvane::sim::board::kInterrupt;

using namespace kelvane::testing::board_fixture;

// Send byte moves the LM75's pointer and receive byte reads where it
// points; a quick command reaches no register; a block transfer runs as far
// as its command and count bytes.
TEST_F(BoardTest, ByteQuickAndBlockTransfersReachTheLm75AsTheirPhasesSay) {
    constexpr std::uint8_t kTos = 3;
    constexpr std::uint8_t kThyst = 2;

    EXPECT_EQ(Transfer(kLm75Write, kTos, kStartByte), kInterrupt);
    SetData(0x11, 0x22);
    EXPECT_EQ(Transfer(kLm75Read, 0, kStartByte), kInterrupt);  // sends no command
    EXPECT_EQ(Data0(), 80);
    EXPECT_EQ(Data1(), 0x22);

    SetData(0x11, 0x22);
    EXPECT_EQ(Transfer(kLm75Write, 0, kStartQuick), kInterrupt);
    EXPECT_EQ(Transfer(kLm75Read, 0, kStartQuick), kInterrupt);
    EXPECT_EQ(Data0(), 0x11);
    EXPECT_EQ(Transfer(kLm75Read, 0, kStartByte), kInterrupt);
    EXPECT_EQ(Data0(), 80);  // still at Tos

    SetData(0x3C, 0x22);  // data 0 goes out as the count byte
    EXPECT_EQ(Transfer(kLm75Write, kThyst, kStartBlock), kInterrupt);
    EXPECT_EQ(Transfer(kLm75Read, kThyst, kStartWordData), kInterrupt);
    EXPECT_EQ(Data0(), 0x3C);
    EXPECT_EQ(Data1(), 0x00);
    SetData(0x11, 0x22);
    EXPECT_EQ(Transfer(kLm75Read, kTos, kStartBlock), kInterrupt);
    EXPECT_EQ(Data0(), 80);  // the count byte
    EXPECT_EQ(Data1(), 0x22);
}

// Moved onto the LM75's address, the LM78 takes the same command; what the
// two drive at once reads as the AND of their bytes.
TEST_F(BoardTest, TwoDevicesAtOneAddressBothTakeTheTransfer) {
    board.SetLm78Temperature(60);  // 0x3C; the LM75's Tos (pointer 0x27 & 3) is 0x50
    IsaWrite(kLm78SerialAddress, 0x4C);
    EXPECT_EQ(Transfer(kLm75Read, kLm78Temperature, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), 0x10);

    IsaWrite(kLm78SerialAddress, 0x2D);
    EXPECT_EQ(Transfer(kLm75Read, 0, kStartByte), kInterrupt);
    EXPECT_EQ(Data0(), 0x50);
    EXPECT_EQ(Transfer(kLm78Read, 0, kStartByte), kInterrupt);
    EXPECT_EQ(Data0(), 0x3C);
}

}  // namespace
