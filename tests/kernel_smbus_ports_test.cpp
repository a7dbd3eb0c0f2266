// The kernel road's ports in front of a fake kernel: what each transfer the
// monitor can start becomes at /dev/i2c-N, what each outcome leaves in the
// registers, and the LM78's ISA pair served through 0x2D. The host's
// registers on their own are piix4_host_test's.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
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

constexpr std::uint8_t kIntr = 0x02, kDevErr = 0x04, kBusErr = 0x08, kFailed = 0x10;
// What the data registers hold before each transfer, to see what it changes.
constexpr std::uint8_t kOldData0 = 0x5A, kOldData1 = 0xA5;

I2cCall Aim(int address) { return {I2cCall::kUseAddress, address}; }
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
        TransferCase{"IoErrorIsDeviceError",
                     0x5B,
                     0x27,
                     0x48,
                     Error(EIO),
                     kDevErr,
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
        TransferCase{"TimeoutFails",
                     0x99,
                     0x00,
                     0x4C,
                     Error(ETIMEDOUT),
                     kFailed,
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
