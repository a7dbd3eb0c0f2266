// SPDX-License-Identifier: MIT
// The kernel road's ports in front of a fake kernel: what each transfer the
// monitor can start becomes at /dev/i2c-N, what each errno the kernel's
// PIIX4 driver gives leaves in the registers, an address a driver holds, an
// adapter that lacks a read, and the LM78's ISA pair served through 0x2D.
// The host's registers on their own are piix4_host_test's.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hw/kernel/kernel_smbus_ports.h"
#include "testing/board_ports.h"
#include "testing/fake_i2c_dev.h"

namespace {

using kelvane::hw::Error;
using kelvane::testing::FakeI2cDev;
using kelvane::testing::I2cCall;
// What the kernel gives a read: the byte or word, or the errno.
using Answer = kelvane::hw::Result<std::uint16_t>;

using namespace kelvane::testing::board_ports;

constexpr std::uint8_t kBusy = 0x01, kIntr = 0x02, kDevErr = 0x04, kBusErr = 0x08, kFailed = 0x10;
// What the data registers hold before each transfer, to see what it changes.
constexpr std::uint8_t kOldData0 = 0x5A, kOldData1 = 0xA5;

I2cCall Aim(int address) { return {I2cCall::kUseAddress, address}; }

// What the road found at open, as each case sets it.
kelvane::hw::kernel::KernelRoadSettings Settings(
    kelvane::hw::kernel::AdapterReads reads, std::string lm75Reason = {},
    kelvane::hw::kernel::I2cDevBus::Forcing forcing = {}) {
    kelvane::hw::kernel::KernelRoadSettings settings;
    settings.reads = reads;
    settings.lm75Reason = std::move(lm75Reason);
    settings.forcing = std::move(forcing);
    return settings;
}
I2cCall Force(int address) { return {I2cCall::kForceAddress, address}; }
I2cCall ByteData(int command) { return {I2cCall::kReadByteData, command}; }
I2cCall WordData(int command) { return {I2cCall::kReadWordData, command}; }

class KernelPorts : public ::testing::Test {
protected:
    // Address, command and control, as the monitor writes them.
    void Start(std::uint8_t address, std::uint8_t command, std::uint8_t control) {
        ports.WritePortByte(kAddress, address);
        ports.WritePortByte(kCommand, command);
        ports.WritePortByte(kControl, control);
    }

    FakeI2cDev kernel;
    kelvane::hw::kernel::KernelSmbusPorts ports{kernel, FakeI2cDev::kFd};
};

struct TransferCase {
    const char* name;
    friend void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.name; }
    std::uint8_t address;  // the host's address byte
    std::uint8_t command;
    std::uint8_t control;
    std::optional<Answer> kernelGives;  // the reply to the read; none: no read is made
    std::uint8_t status;                // latched once it is done
    std::uint8_t data0, data1;
    std::vector<I2cCall> calls;
};

class KernelTransfer : public KernelPorts, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(KernelTransfer, RunsAsOneKernelReadAndLatchesItsOutcome) {
    const TransferCase& c = GetParam();
    if (c.kernelGives) kernel.Reply(c.control == 0x4C, c.address >> 1, c.command, *c.kernelGives);
    ports.WritePortByte(kData0, kOldData0);
    ports.WritePortByte(kData1, kOldData1);

    Start(c.address, c.command, c.control);

    EXPECT_EQ(ports.ReadPortByte(kStatus), c.status);
    EXPECT_EQ(ports.ReadPortByte(kData0), c.data0);
    EXPECT_EQ(ports.ReadPortByte(kData1), c.data1);
    EXPECT_EQ(kernel.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KernelTransfer,
    ::testing::Values(
        TransferCase{"ByteDataDone",
                     0x5B,
                     0x27,
                     0x48,
                     0x2A,
                     kIntr,
                     0x2A,
                     kOldData1,
                     {Aim(0x2D), ByteData(0x27)}},
        // The word's low byte came first on the wire: data 0.
        TransferCase{"WordDataDone",
                     0x99,
                     0x00,
                     0x4C,
                     0x8019,
                     kIntr,
                     0x19,
                     0x80,
                     {Aim(0x4C), WordData(0x00)}},
        TransferCase{"NoAcknowledgeIsDeviceError",
                     0x99,
                     0x00,
                     0x4C,
                     Error(ENXIO),
                     kDevErr,
                     kOldData0,
                     kOldData1,
                     {Aim(0x4C), WordData(0x00)}},
        // i2c-piix4 gives EIO for FAILED and for BUS_ERR alike: a transfer
        // that failed part-way.
        TransferCase{"IoErrorIsAFailedTransfer",
                     0x5B,
                     0x27,
                     0x48,
                     Error(EIO),
                     kFailed,
                     kOldData0,
                     kOldData1,
                     {Aim(0x2D), ByteData(0x27)}},
        TransferCase{"LostArbitrationIsBusError",
                     0x5B,
                     0x27,
                     0x48,
                     Error(EAGAIN),
                     kBusErr,
                     kOldData0,
                     kOldData1,
                     {Aim(0x2D), ByteData(0x27)}},
        // The host never went idle: it stays busy (see HostHungByATimeout...).
        TransferCase{"TimeoutLeavesTheHostBusy",
                     0x99,
                     0x00,
                     0x4C,
                     Error(ETIMEDOUT),
                     kBusy | kFailed,
                     kOldData0,
                     kOldData1,
                     {Aim(0x4C), WordData(0x00)}},
        // The host was in use before the transfer began (its status would
        // not clear, or the firmware held it): nothing was sent, nothing hangs.
        TransferCase{"HostInUseIsBusError",
                     0x99,
                     0x00,
                     0x4C,
                     Error(EBUSY),
                     kBusErr,
                     kOldData0,
                     kOldData1,
                     {Aim(0x4C), WordData(0x00)}},
        TransferCase{"AnyOtherErrorFails",
                     0x99,
                     0x00,
                     0x4C,
                     Error(EOPNOTSUPP),
                     kFailed,
                     kOldData0,
                     kOldData1,
                     {Aim(0x4C), WordData(0x00)}},
        // Never sent to the kernel: writes, and the read protocols the
        // monitor does not use.
        TransferCase{"ByteDataWriteFails",
                     0x5A,
                     0x27,
                     0x48,
                     std::nullopt,
                     kFailed,
                     kOldData0,
                     kOldData1,
                     {}},
        TransferCase{"WordDataWriteFails",
                     0x98,
                     0x01,
                     0x4C,
                     std::nullopt,
                     kFailed,
                     kOldData0,
                     kOldData1,
                     {}},
        TransferCase{
            "QuickFails", 0x99, 0x00, 0x40, std::nullopt, kFailed, kOldData0, kOldData1, {}},
        TransferCase{
            "ReceiveByteFails", 0x99, 0x00, 0x44, std::nullopt, kFailed, kOldData0, kOldData1, {}},
        TransferCase{
            "BlockReadFails", 0x99, 0x00, 0x54, std::nullopt, kFailed, kOldData0, kOldData1, {}},
        // Protocol 100 (process call) the host itself refuses as an illegal command.
        TransferCase{"IllegalProtocolIsDeviceErrorAtTheHost",
                     0x99,
                     0x00,
                     0x50,
                     std::nullopt,
                     kDevErr,
                     kOldData0,
                     kOldData1,
                     {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(KernelPorts, DataStaysAfterAFailureAndAnAddressIsAimedAtOnlyWhenItChanges) {
    kernel.Reply(true, 0x4C, 0x00, 0x0019);
    const struct {
        std::uint8_t address;
        Answer kernelGives;  // for the next word read at 0x4C
        std::uint8_t status, data0;
        std::vector<I2cCall> calls;
    } steps[] = {
        {0x99, 0x0019, kIntr, 0x19, {Aim(0x4C), WordData(0)}},
        {0x99, Error(ENXIO), kDevErr, 0x19, {WordData(0)}},  // same address: not aimed again
        {0x99, 0x001A, kIntr, 0x1A, {WordData(0)}},
    };
    for (const auto& step : steps) {
        kernel.Reply(true, 0x4C, 0x00, step.kernelGives);
        kernel.calls.clear();
        Start(step.address, 0x00, 0x4C);
        EXPECT_EQ(ports.ReadPortByte(kStatus), step.status);
        EXPECT_EQ(ports.ReadPortByte(kData0), step.data0);
        EXPECT_EQ(kernel.calls, step.calls);
        ports.WritePortByte(kStatus, step.status);
    }
}

TEST_F(KernelPorts, AFailedAimFailsTheTransferAndIsTriedAgainNextTime) {
    kernel.Reply(false, 0x2D, 0x27, 40);
    kernel.FailUseAddress(EINVAL);
    Start(0x5B, 0x27, 0x48);
    EXPECT_EQ(ports.ReadPortByte(kStatus), kFailed);
    EXPECT_EQ(kernel.calls, (std::vector{Aim(0x2D)}));

    ports.WritePortByte(kStatus, kFailed);
    kernel.FailUseAddress(0);
    kernel.calls.clear();
    ports.WritePortByte(kControl, 0x48);
    EXPECT_EQ(ports.ReadPortByte(kStatus), kIntr);
    EXPECT_EQ(kernel.calls, (std::vector{Aim(0x2D), ByteData(0x27)}));
}

struct IsaCase {
    const char* name;
    friend void PrintTo(const IsaCase& c, std::ostream* out) { *out << c.name; }
    std::uint8_t index;    // written to 0x295
    Answer kernelGives;    // for the byte-data read at 0x2D
    std::uint8_t reads;    // what 0x296 gives
    std::uint8_t command;  // the register read
};

class IsaPair : public KernelPorts, public ::testing::WithParamInterface<IsaCase> {};

TEST_P(IsaPair, DataPortIsAByteDataReadAt0x2D) {
    const IsaCase& c = GetParam();
    kernel.Reply(false, 0x2D, c.command, c.kernelGives);
    ports.WritePortByte(kIsaIndex, c.index);
    EXPECT_EQ(ports.ReadPortByte(kIsaIndex), c.command);
    EXPECT_EQ(ports.ReadPortByte(kIsaData), c.reads);
    EXPECT_EQ(kernel.calls, (std::vector{Aim(0x2D), ByteData(c.command)}));
    // The host's registers saw none of it.
    EXPECT_EQ(ports.ReadPortByte(kStatus), 0x00);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsaPair,
    ::testing::Values(IsaCase{"Temperature", 0x27, 40, 40, 0x27},
                      IsaCase{"BelowZero", 0x27, 0xFD, 0xFD, 0x27},
                      // Bit 7 of the index is the chip's busy flag.
                      IsaCase{"IndexHasSevenBits", 0xA7, 41, 41, 0x27},
                      IsaCase{"NoAcknowledgeFloatsHigh", 0x27, Error(ENXIO), 0xFF, 0x27},
                      IsaCase{"LostArbitrationFloatsHigh", 0x27, Error(EAGAIN), 0xFF, 0x27},
                      IsaCase{"TimeoutFloatsHigh", 0x49, Error(ETIMEDOUT), 0xFF, 0x49}),
    [](const auto& info) { return info.param.name; });

// As the real host stays busy after a transfer the kernel gave up on: the
// monitor's wait sees it busy, whatever it writes back, until its next
// transaction begins with the address.
TEST_F(KernelPorts, HostHungByATimeoutStaysBusyUntilTheNextTransaction) {
    kernel.Reply(true, 0x4C, 0x00, Error(ETIMEDOUT));
    Start(0x99, 0x00, 0x4C);
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t status = ports.ReadPortByte(kStatus);
        EXPECT_EQ(status & kBusy, kBusy) << i;
        ports.WritePortByte(kStatus, status);
    }
    kernel.Reply(true, 0x4C, 0x00, 0x0019);
    ports.WritePortByte(kAddress, 0x99);
    EXPECT_EQ(ports.ReadPortByte(kStatus), 0x00);
    ports.WritePortByte(kCommand, 0x00);
    ports.WritePortByte(kControl, 0x4C);
    EXPECT_EQ(ports.ReadPortByte(kStatus), kIntr);
    EXPECT_EQ(ports.ReadPortByte(kData0), 0x19);
}

// An address a kernel driver holds (lm75 at 0x4C): I2C_SLAVE first, and on
// EBUSY I2C_SLAVE_FORCE, told once; from then on that address is forced
// straight away, and the other is still aimed at plainly.
TEST(KernelPortsHeldAddress, IsForcedAfterEbusyAndToldOnce) {
    FakeI2cDev kernel;
    kernel.HoldAddress(0x4C);
    kernel.Reply(true, 0x4C, 0x00, 0x0019);
    kernel.Reply(false, 0x2D, 0x27, 40);
    std::vector<int> told;
    kelvane::hw::kernel::KernelSmbusPorts ports(
        kernel, FakeI2cDev::kFd,
        Settings({}, {}, [&](std::uint8_t address) { told.push_back(address); }));
    auto read = [&](std::uint8_t address, std::uint8_t command, std::uint8_t control) {
        ports.WritePortByte(kAddress, address);
        ports.WritePortByte(kCommand, command);
        ports.WritePortByte(kControl, control);
        const std::uint8_t status = ports.ReadPortByte(kStatus);
        ports.WritePortByte(kStatus, status);
        return std::pair(status, ports.ReadPortByte(kData0));
    };
    EXPECT_EQ(read(0x99, 0x00, 0x4C), std::pair(kIntr, std::uint8_t{0x19}));
    EXPECT_EQ(read(0x5B, 0x27, 0x48), std::pair(kIntr, std::uint8_t{40}));
    EXPECT_EQ(read(0x99, 0x00, 0x4C), std::pair(kIntr, std::uint8_t{0x19}));
    EXPECT_EQ(kernel.calls, (std::vector{Aim(0x4C), Force(0x4C), WordData(0x00), Aim(0x2D),
                                         ByteData(0x27), Force(0x4C), WordData(0x00)}));
    EXPECT_EQ(told, std::vector{0x4C});
}

// An adapter without word-data reads: the LM75's transfers fail at the host
// without reaching the kernel, the LM78's byte reads still go, and the
// LM75's reason is the road's line.
TEST(KernelPortsLackingARead, NeverTriesItAndSaysWhy) {
    FakeI2cDev kernel;
    kernel.Reply(false, 0x2D, 0x27, 40);
    kelvane::hw::kernel::KernelSmbusPorts ports(
        kernel, FakeI2cDev::kFd, Settings({.byteData = true, .wordData = false}, "no word data"));
    ports.WritePortByte(kAddress, 0x99);
    ports.WritePortByte(kCommand, 0x00);
    ports.WritePortByte(kControl, 0x4C);
    EXPECT_EQ(ports.ReadPortByte(kStatus), kFailed);
    ports.WritePortByte(kStatus, kFailed);
    ports.WritePortByte(kIsaIndex, 0x27);
    EXPECT_EQ(ports.ReadPortByte(kIsaData), 40);
    EXPECT_EQ(kernel.calls, (std::vector{Aim(0x2D), ByteData(0x27)}));
    EXPECT_EQ(ports.NoAnswerReason(kelvane::io::Chip::kLm75), "no word data");
    EXPECT_EQ(ports.NoAnswerReason(kelvane::io::Chip::kLm78), "");

    // Without byte data either, the ISA pair floats high without a read.
    FakeI2cDev bare;
    kelvane::hw::kernel::KernelSmbusPorts none(bare, FakeI2cDev::kFd,
                                               Settings({.byteData = false, .wordData = false}));
    none.WritePortByte(kIsaIndex, 0x27);
    EXPECT_EQ(none.ReadPortByte(kIsaData), 0xFF);
    EXPECT_TRUE(bare.calls.empty());
}

TEST(KernelPortsAdapterReads, AreTheFunctionalityBitsOfTheTwoReads) {
    const struct {
        unsigned long functionality;
        kelvane::hw::kernel::AdapterReads reads;
    } cases[] = {
        {0x00080000UL | 0x00200000UL, {true, true}},  // I2C_FUNC_SMBUS_READ_{BYTE,WORD}_DATA
        {0x00080000UL, {true, false}},
        {0x00200000UL, {false, true}},
        // The write halves, quick and plain byte reads do not count.
        {0x00100000UL | 0x00400000UL | 0x00010000UL | 0x00020000UL, {false, false}},
        {0x0FFF0000UL, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.functionality);
        EXPECT_EQ(kelvane::hw::kernel::ReadsOf(c.functionality), c.reads);
    }
}

TEST_F(KernelPorts, NothingIsEverWrittenToAChip) {
    ports.WritePortByte(kIsaIndex, 0x40);
    ports.WritePortByte(kIsaData, 0x80);  // the LM78's configuration: would start it
    for (const std::uint16_t port : {0x5F01, 0x5F07, 0x290, 0x297}) {
        ports.WritePortByte(port, 0x00);
        EXPECT_EQ(ports.ReadPortByte(port), port == 0x5F01 || port == 0x5F07 ? 0x00 : 0xFF);
    }
    EXPECT_TRUE(kernel.calls.empty());
}

}  // namespace
