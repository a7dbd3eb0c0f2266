// SPDX-License-Identifier: MIT
// The hwmon road's register front: the bytes a reading becomes in the
// chips' temperature registers, what answers at which address and
// register, a source with no reading as a chip that does not answer, and
// sleeps that do not wait.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hw/hwmon/hwmon_ports.h"
#include "testing/board_ports.h"

namespace {

using kelvane::hw::hwmon::FrontSource;
using kelvane::hw::hwmon::HalfDegreeByte;
using kelvane::hw::hwmon::HwmonPorts;
using kelvane::hw::hwmon::RegisterByte;
using kelvane::hw::hwmon::SourceReader;
using kelvane::io::Chip;
using namespace kelvane::testing::board_ports;

constexpr std::uint8_t kIntr = 0x02, kDevErr = 0x04, kFailed = 0x10;
constexpr std::uint8_t kByteData = 0x48, kWordData = 0x4C;  // start + protocol

struct Coded {
    double celsius;
    std::uint8_t byte;
    std::uint8_t half;
};

TEST(HwmonRegisterByte, IsTheWholeDegreeBelowInTwosComplement) {
    for (const Coded& c : {Coded{45.9, 45, 0x80}, Coded{45.0, 45, 0}, Coded{45.4, 45, 0},
                           Coded{0.0, 0, 0}, Coded{-0.5, 0xFF, 0x80}, Coded{-1.0, 0xFF, 0},
                           Coded{-3.0, 0xFD, 0}, Coded{-2.5, 0xFD, 0x80}, Coded{127.9, 127, 0x80},
                           Coded{150.0, 127, 0}, Coded{-40.0, 0xD8, 0}, Coded{-300.0, 0x80, 0}}) {
        EXPECT_EQ(RegisterByte(c.celsius), c.byte) << c.celsius;
        EXPECT_EQ(HalfDegreeByte(c.celsius), c.half) << c.celsius;
    }
}

// A reader a test sets: each chip's reading or failure, and what was read.
class SetReader final : public SourceReader {
public:
    Result Read(Chip chip) override {
        reads.push_back(chip);
        return chip == Chip::kLm78 ? lm78 : lm75;
    }
    Result lm78{.celsius = 31.7};
    Result lm75{.celsius = 44.5};
    std::vector<Chip> reads;
};

FrontSource Chosen(std::string name) {
    return {.chosen = true, .name = std::move(name), .description = "described"};
}

class HwmonFront : public ::testing::Test {
protected:
    // One transfer as the monitor starts it; the status it ends with.
    std::uint8_t Transfer(std::uint8_t address, std::uint8_t command, std::uint8_t control) {
        ports.WritePortByte(kStatus, ports.ReadPortByte(kStatus));  // the last one's bits go
        ports.WritePortByte(kAddress, address);
        ports.WritePortByte(kCommand, command);
        ports.WritePortByte(kControl, control);
        return ports.ReadPortByte(kStatus);
    }

    SetReader reader;
    HwmonPorts ports{reader, Chosen("nct6798-isa-0290/temp1"), Chosen("coretemp-isa-0000/temp1")};
};

TEST_F(HwmonFront, HoldsEachSourceInItsChipsRegister) {
    EXPECT_EQ(Transfer(0x5B, 0x27, kByteData), kIntr);
    EXPECT_EQ(ports.ReadPortByte(kData0), 31);
    EXPECT_EQ(Transfer(0x99, 0x00, kWordData), kIntr);
    EXPECT_EQ(ports.ReadPortByte(kData0), 44);
    EXPECT_EQ(ports.ReadPortByte(kData1), 0x80);
    // The ISA pair: register 0x27 behind index and data.
    ports.WritePortByte(kIsaIndex, 0x27);
    EXPECT_EQ(ports.ReadPortByte(kIsaData), 31);
    EXPECT_EQ(reader.reads, (std::vector<Chip>{Chip::kLm78, Chip::kLm75, Chip::kLm78}));
}

TEST_F(HwmonFront, AnswersOnlyForTheTwoTemperatureRegisters) {
    EXPECT_EQ(Transfer(0x91, 0x00, kWordData), kDevErr) << "nobody at 0x48";
    EXPECT_EQ(Transfer(0x5B, 0x28, kByteData), kFailed) << "another LM78 register";
    EXPECT_EQ(Transfer(0x99, 0x00, kByteData), kFailed) << "the LM75 read as a byte";
    EXPECT_EQ(Transfer(0x98, 0x00, kWordData), kFailed) << "a write";
    ports.WritePortByte(kIsaIndex, 0x20);
    EXPECT_EQ(ports.ReadPortByte(kIsaData), 0xFF);
    EXPECT_TRUE(reader.reads.empty()) << "no source read for any of them";
}

TEST_F(HwmonFront, ASourceWithoutReadingIsAChipThatDoesNotAnswer) {
    reader.lm75 = {.failure = "coretemp-isa-0000/temp1 gave no reading on this poll"};
    reader.lm78 = {.failure = "nct6798-isa-0290/temp1 is gone"};
    EXPECT_EQ(Transfer(0x99, 0x00, kWordData), kDevErr);
    EXPECT_EQ(ports.NoAnswerReason(Chip::kLm75),
              "coretemp-isa-0000/temp1 gave no reading on this poll");
    ports.WritePortByte(kIsaIndex, 0x27);
    EXPECT_EQ(ports.ReadPortByte(kIsaData), 0xFF) << "an undriven ISA bus";
    EXPECT_EQ(ports.NoAnswerReason(Chip::kLm78), "nct6798-isa-0290/temp1 is gone");

    // It reads again: the reading, and no reason left.
    reader.lm75 = {.celsius = -0.5};
    EXPECT_EQ(Transfer(0x99, 0x00, kWordData), kIntr);
    EXPECT_EQ(ports.ReadPortByte(kData0), 0xFF) << "-0.5 C is -1, as the LM75's own byte";
    EXPECT_EQ(ports.NoAnswerReason(Chip::kLm75), "");
}

TEST(HwmonFrontWithoutSource, NeverReadsAndGivesItsReason) {
    SetReader reader;
    HwmonPorts ports(reader, {.noSourceReason = "no LM78 driver"},
                     Chosen("k10temp-pci-00c3/temp1"));
    ports.WritePortByte(kAddress, 0x5B);
    ports.WritePortByte(kCommand, 0x27);
    ports.WritePortByte(kControl, kByteData);
    EXPECT_EQ(ports.ReadPortByte(kStatus), kDevErr);
    EXPECT_EQ(ports.NoAnswerReason(Chip::kLm78), "no LM78 driver");
    EXPECT_EQ(ports.SourceName(Chip::kLm78), "LM78");
    EXPECT_EQ(ports.SourceDescription(Chip::kLm78), "");
    EXPECT_EQ(ports.SourceName(Chip::kLm75), "k10temp-pci-00c3/temp1");
    EXPECT_EQ(ports.SourceDescription(Chip::kLm75), "described");
    EXPECT_TRUE(reader.reads.empty());
}

// The road has no bus to pace: a sleep of 49 days returns at once. (The
// bound is no speed target: a sleep that waited would never end.)
TEST_F(HwmonFront, SleepsDoNotWait) {
    auto slept = std::make_shared<std::promise<void>>();
    std::future<void> done = slept->get_future();
    std::thread([this, slept] {
        ports.Sleep(UINT32_MAX);
        slept->set_value();
    }).detach();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
