// The simulated board driven through its ports, the way the monitor (or a
// real driver) would: the expected bytes come from the chips' data sheets.

#include "sim/board/simulated_board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "hw/piix4/piix4_host.h"

#include "support/board_ports.h"

namespace {

using kelvane::hw::piix4::kBusError;
using kelvane::hw::piix4::kDeviceError;
using kelvane::hw::piix4::kFailed;
using kelvane::hw::piix4::kHostBusy;
using kelvane::hw::piix4::kInterrupt;
using kelvane::hw::piix4::Piix4Host;
using kelvane::hw::piix4::Protocol;
using kelvane::hw::piix4::Transaction;
using kelvane::hw::piix4::TransactionObserver;
using kelvane::hw::piix4::TransferBus;
using kelvane::hw::piix4::TransferOutcome;
using kelvane::hw::piix4::TransferRequest;
using kelvane::hw::piix4::TransferResult;
using kelvane::sim::board::Faults;
using kelvane::sim::board::SimulatedBoard;

using namespace kelvane::testing::board_ports;

// A start code is the start bit 0x40 plus the protocol number shifted left by two. Block is
// protocol 5, so 5 << 2 is 0x14 and the byte is 0x54.
constexpr std::uint8_t kStartQuick = 0x40;     // start | protocol 000
constexpr std::uint8_t kStartByte = 0x44;      // start | protocol 001
constexpr std::uint8_t kStartByteData = 0x48;  // start | protocol 010
constexpr std::uint8_t kStartWordData = 0x4C;  // start | protocol 011
constexpr std::uint8_t kStartBlock = 0x54;     // start | protocol 101
// The kill bit goes to the control register without the start bit, so writing it ends a running
// transfer and begins no new one.
constexpr std::uint8_t kKill = 0x02;
// The four result bits INTR, device error, bus error and failed: 0x02 | 0x04 | 0x08 | 0x10. Busy,
// bit 0, is left out because it is not cleared by writing a one.
constexpr std::uint8_t kAllLatched = 0x1E;

// An address register byte is the seven-bit address shifted left by one, with bit 0 set for a
// read: 0x4C gives 0x98 to write and 0x99 to read.
constexpr std::uint8_t kLm75Write = 0x98;
constexpr std::uint8_t kLm75Read = 0x99;
constexpr std::uint8_t kLm78Read = 0x5B;  // 0x2D << 1 | 1
// 0x50 << 1 | 1, an address neither chip has at power-on. A test that moves the LM78 must keep
// clear of it for it to stay unanswered.
constexpr std::uint8_t kNobodyRead = 0xA1;

constexpr std::uint8_t kLm78Temperature = 0x27;
constexpr std::uint8_t kLm78SerialAddress = 0x48;

// A test name from a temperature: 25.5 -> "25_5C", -0.5 -> "Minus0_5C".
std::string CelsiusName(double celsius) {
    // Parameterized test names may hold only letters, digits and underscores, so the sign becomes
    // a word and the point an underscore. Two cases that set the same temperature would get the
    // same name, which the suite rejects.
    std::ostringstream text;
    text << (celsius < 0 ? "Minus" : "") << std::abs(celsius) << 'C';
    std::string name = text.str();
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name;
}

// The byte is widened to int because a stream prints a uint8_t as a character. The prefix is plain
// text, so uppercase changes only the digits: 201 gives 0xC9 and 5 gives 0x05.
std::string Hex(std::uint8_t byte) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int{byte};
    return text.str();
}

// Each test gets its own fixture and so a board at power-on state: status clear, log empty, access
// count 0. Several tests start a transfer or count accesses from there without any reset.
class BoardTest : public ::testing::Test {
protected:
    BoardTest() { board.SetSleeps(false); }

    // The control write comes last because its start bit launches the transfer with whatever the
    // other registers hold. Outgoing data must therefore be set before the call. Status is not
    // cleared here, so a bit still latched makes the start go unheeded, which some tests rely on.
    void Start(std::uint8_t address, std::uint8_t command, std::uint8_t control) {
        board.WritePortByte(kAddress, address);
        board.WritePortByte(kCommand, command);
        board.WritePortByte(kControl, control);
    }
    // Reading has an effect: while a transfer is busy, each status read uses up one of the busy
    // reads it owes. An extra call in a test shifts every later expectation.
    std::uint8_t Status() { return board.ReadPortByte(kStatus); }
    // Latched bits clear where a one is written, so this drops all four results at once and leaves
    // the data registers as they are.
    void ClearStatus() { board.WritePortByte(kStatus, kAllLatched); }
    std::uint8_t Data0() { return board.ReadPortByte(kData0); }
    std::uint8_t Data1() { return board.ReadPortByte(kData1); }
    void SetData(std::uint8_t data0, std::uint8_t data1) {
        board.WritePortByte(kData0, data0);
        board.WritePortByte(kData1, data1);
    }

    // A complete read as a driver does it; returns the status that ended it.
    std::uint8_t Transfer(std::uint8_t address, std::uint8_t command, std::uint8_t control) {
        // Clearing comes first because a result left by the transfer before would block this
        // start. One status read is enough only while the board owes no busy reads; after
        // SetBusyReads(n) with n above 0 this would return busy. The result stays latched
        // afterwards.
        ClearStatus();
        Start(address, command, control);
        return Status();
    }

    // The index port selects the register and the data port then reads it. The index stays
    // selected, so later data port accesses reach the same register.
    std::uint8_t IsaRead(std::uint8_t index) {
        board.WritePortByte(kIsaIndex, index);
        return board.ReadPortByte(kIsaData);
    }
    void IsaWrite(std::uint8_t index, std::uint8_t value) {
        board.WritePortByte(kIsaIndex, index);
        board.WritePortByte(kIsaData, value);
    }

    SimulatedBoard board;
};

// --- LM75 -----------------------------------------------------------------

struct Lm75Case {
    double set;
    // The chip holds half-degree steps from -55 to 125, so the set value is rounded down to a step
    // and limited to that range: 25.9 is held as 25.5 and 130 as 125.
    double held;
    // Whole degrees rounded down, in two's complement, with 0x80 in the low byte adding half a
    // degree. For -0.5 that is -1 + 0.5, so 0xFF 0x80.
    std::uint8_t msb;
    std::uint8_t lsb;
};

// GoogleTest finds this overload by the argument's type and uses it to describe a failing case;
// without it the struct would be printed as raw bytes.
void PrintTo(const Lm75Case& c, std::ostream* out) {
    *out << c.set << " C, held as " << c.held << " C: " << Hex(c.msb) << ' ' << Hex(c.lsb);
}

// BoardTest supplies the board and helpers, and WithParamInterface adds GetParam(). The plain
// interface is used because BoardTest already derives from ::testing::Test.
class Lm75Temperature : public BoardTest, public ::testing::WithParamInterface<Lm75Case> {};

TEST_P(Lm75Temperature, WordReadSendsMsbFirstAndByteReadSendsMsb) {
    const Lm75Case c = GetParam();
    board.SetLm75Temperature(c.set);
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), c.held);

    // The ports are written one by one here, with no status clear first; that works only because a
    // new board has nothing latched.
    board.WritePortByte(kAddress, kLm75Read);
    board.WritePortByte(kCommand, 0x00);
    board.WritePortByte(kControl, kStartWordData);
    EXPECT_EQ(board.ReadPortByte(kStatus), kInterrupt);
    EXPECT_EQ(board.ReadPortByte(kData0), c.msb);
    EXPECT_EQ(board.ReadPortByte(kData1), c.lsb);

    // Data 0 still holds the MSB from the word read, so it is zeroed to show that the byte read
    // fetches it anew. No case has an MSB of 0x00, so a read that did nothing would fail.
    SetData(0x00, 0x5A);
    EXPECT_EQ(Transfer(kLm75Read, 0x00, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), c.msb);
    EXPECT_EQ(Data1(), 0x5A);  // a byte read leaves data 1 alone
}

INSTANTIATE_TEST_SUITE_P(
    Values, Lm75Temperature,
    ::testing::Values(Lm75Case{25.0, 25.0, 25, 0x00}, Lm75Case{25.5, 25.5, 25, 0x80},
                      Lm75Case{-0.5, -0.5, 0xFF, 0x80}, Lm75Case{-5.0, -5.0, 0xFB, 0x00},
                      Lm75Case{125.0, 125.0, 125, 0x00}, Lm75Case{-55.0, -55.0, 0xC9, 0x00},
                      Lm75Case{25.9, 25.5, 25, 0x80},    // floor
                      Lm75Case{-0.2, -0.5, 0xFF, 0x80},  // floor
                      Lm75Case{130.0, 125.0, 125, 0x00}, Lm75Case{-60.0, -55.0, 0xC9, 0x00}),
    [](const auto& info) { return CelsiusName(info.param.set); });

// Pointer 1 is the configuration, 2 the hysteresis limit at 75 C and 3 the overtemperature limit
// at 80 C. Other tests use the 80 as the sign that pointer 3 was read.
TEST_F(BoardTest, Lm75PowerOnRegisters) {
    struct {
        std::uint8_t pointer, msb, lsb;
    } const cases[] = {{1, 0x00, 0x00}, {2, 75, 0x00}, {3, 80, 0x00}};
    for (const auto& c : cases) {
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
    // The write before left 0x55 0x80 in the data registers, so this one offers 85.5 C to the
    // temperature register. The chip acknowledges it, hence INTR, but drops the data: the later
    // read still gives 30.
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

// --- LM78 -----------------------------------------------------------------

struct Lm78Case {
    double set;
    // The LM78 has whole degrees only, rounded down and limited to -55..125, then stored in two's
    // complement: -2.5 becomes -3, which is 256 - 3 = 253.
    std::uint8_t reads;
};

void PrintTo(const Lm78Case& c, std::ostream* out) { *out << c.set << " C: " << Hex(c.reads); }

class Lm78Temperature : public BoardTest, public ::testing::WithParamInterface<Lm78Case> {};

TEST_P(Lm78Temperature, SameByteOverIsaAndSmbus) {
    const Lm78Case c = GetParam();
    board.SetLm78Temperature(c.set);
    // Taking the expected byte as signed gives the temperature the board should hold, so 253
    // stands for -3 and 201 for -55. This checks that rounding and limiting happen in the held
    // value as well as in the register.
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

// A byte set for the temperature register reaches every path to it, in
// place of the conversion, and goes again when cleared: bytes no
// temperature of the chips' range gives as well (126..200).
TEST_F(BoardTest, TemperatureByteTakesThePlaceOfTheConversionOnEveryPath) {
    board.SetLm78Temperature(36);
    board.SetLm75Temperature(47.5);
    // 0x7E and 0xC8 are 126 and 200, the two ends of the span no temperature gives, and 0x80 lies
    // inside it. 0x00 and 0xFF are also real readings, 0 and -1, and must pass through unchanged.
    for (const int byte : {0x00, 0x7E, 0x80, 0xC8, 0xFF}) {
        SCOPED_TRACE(byte);
        board.SetLm78TemperatureByte(std::uint8_t(byte));
        board.SetLm75TemperatureByte(std::uint8_t(byte));
        EXPECT_EQ(IsaRead(kLm78Temperature), byte);
        EXPECT_EQ(Transfer(kLm78Read, kLm78Temperature, kStartByteData), kInterrupt);
        EXPECT_EQ(Data0(), byte);
        EXPECT_EQ(Transfer(kLm75Read, 0x00, kStartWordData), kInterrupt);
        EXPECT_EQ(Data0(), byte);
        // The set 47.5 C would give 0x80 here, so the zero shows that the byte replaces the
        // half-degree bit too.
        EXPECT_EQ(Data1(), 0x00);
        EXPECT_EQ(Transfer(kLm75Read, 3, kStartWordData), kInterrupt);
        EXPECT_EQ(Data0(), 80) << "only the temperature register";
    }
    // Clearing the bytes brings back the temperatures set at the top, 36 and 47.5, which shows
    // that the override never changed them.
    board.SetLm78TemperatureByte(std::nullopt);
    board.SetLm75TemperatureByte(std::nullopt);
    EXPECT_EQ(IsaRead(kLm78Temperature), 36);
    EXPECT_EQ(Transfer(kLm75Read, 0x00, kStartWordData), kInterrupt);
    EXPECT_EQ(Data0(), 47);
    EXPECT_EQ(Data1(), 0x80);
}

TEST_F(BoardTest, Lm78PowerOnRegistersAndIsaIndex) {
    EXPECT_EQ(IsaRead(0x40), 0x08);
    EXPECT_EQ(IsaRead(kLm78SerialAddress), 0x2D);
    EXPECT_EQ(IsaRead(0x49) & 0xFE, 0x00);  // what the Linux driver takes as an LM78
    EXPECT_EQ(IsaRead(0x2B), 0x00);

    IsaWrite(0x2B, 0x5C);
    IsaWrite(0x49, 0x5C);  // chip ID is read-only
    EXPECT_EQ(IsaRead(0x2B), 0x5C);
    EXPECT_EQ(IsaRead(0x49), 0x00);

    // The write is 0xAB, and the index reads back as 0x2B because bit 7 is not stored. The two
    // data reads that follow must then both reach register 0x2B.
    board.WritePortByte(kIsaIndex, 0x80 | 0x2B);  // bit 7 is the read-only busy bit
    EXPECT_EQ(board.ReadPortByte(kIsaIndex), 0x2B);
    EXPECT_EQ(board.ReadPortByte(kIsaData), 0x5C);
    EXPECT_EQ(board.ReadPortByte(kIsaData), 0x5C);  // no auto-increment
}

TEST_F(BoardTest, Lm78InterfacesArePresentIndependently) {
    board.SetLm78Temperature(-3.0);
    for (const bool isa : {false, true}) {
        for (const bool smbus : {false, true}) {
            SCOPED_TRACE(testing::Message() << "isa " << isa << " smbus " << smbus);
            board.SetLm78IsaPresent(isa);
            board.SetLm78SmbusPresent(smbus);
            EXPECT_EQ(IsaRead(kLm78Temperature), isa ? 253 : 0xFF);
            EXPECT_EQ(board.ReadPortByte(kIsaIndex), isa ? kLm78Temperature : 0xFF);
            // The data registers are refilled on each round. Otherwise the 253 of an earlier
            // successful read could pass for an answer when the chip is absent from the SMBus.
            SetData(0x11, 0x22);
            EXPECT_EQ(Transfer(kLm78Read, kLm78Temperature, kStartByteData),
                      smbus ? kInterrupt : kDeviceError);
            EXPECT_EQ(Data0(), smbus ? 253 : 0x11);
        }
    }
}

// The write made while the pair is absent must be lost, not held back until the chip returns, so
// register 0x2B still shows its power-on zero.
TEST_F(BoardTest, AbsentIsaPairDropsWrites) {
    board.SetLm78IsaPresent(false);
    IsaWrite(0x2B, 0x5C);
    board.SetLm78IsaPresent(true);
    EXPECT_EQ(IsaRead(0x2B), 0x00);
}

TEST_F(BoardTest, Lm78SerialAddressRegisterMovesTheChip) {
    board.SetLm78Temperature(-3.0);
    // The byte written is 0xAE, whose low seven bits give 0x2E. The chip must then be silent at
    // 0x2D and answer a read at address byte 0x5D.
    IsaWrite(kLm78SerialAddress, 0x80 | 0x2E);  // only the low seven bits are the address

    EXPECT_EQ(Transfer(kLm78Read, kLm78Temperature, kStartByteData), kDeviceError);
    EXPECT_EQ(Transfer(0x2E << 1 | 1, kLm78Temperature, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), 253);

    // Moved again over the SMBus itself, by a byte-data write.
    board.WritePortByte(kData0, 0x2C);
    // The chip acknowledges this write at its old address, and the move shows from the next
    // transfer on. Data 0 could be set beforehand because Transfer touches no data register.
    EXPECT_EQ(Transfer(0x2E << 1, kLm78SerialAddress, kStartByteData), kInterrupt);
    EXPECT_EQ(IsaRead(kLm78SerialAddress), 0x2C);
    EXPECT_EQ(Transfer(0x2E << 1 | 1, kLm78Temperature, kStartByteData), kDeviceError);
    EXPECT_EQ(Transfer(0x2C << 1 | 1, kLm78Temperature, kStartByteData), kInterrupt);
    EXPECT_EQ(Data0(), 253);
}

// --- Temperature sources ----------------------------------------------------

TEST_F(BoardTest, Lm75AsksItsSourceAtEachTemperatureRead) {
    std::vector<std::optional<double>> answers = {30.0, std::nullopt, -10.25};
    std::size_t asked = 0;
    // at() throws if the source is asked more often than there are answers, so an unexpected extra
    // conversion cannot go unnoticed.
    board.SetLm75Source([&]() { return answers.at(asked++); });

    struct {
        // An empty answer keeps the last temperature, so the second read repeats 30. For -10.5 the
        // MSB is rounded down to -11, which is 0xF5, and 0x80 adds the half degree back.
        std::uint8_t msb, lsb;
    } const expected[] = {{30, 0x00}, {30, 0x00}, {0xF5, 0x80}};  // -10.25 floors to -10.5
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Transfer(kLm75Read, 0, kStartWordData), kInterrupt);
        EXPECT_EQ(asked, i + 1);
        EXPECT_EQ(Data0(), expected[i].msb);
        EXPECT_EQ(Data1(), expected[i].lsb);
    }
    // The getter returns the last converted value without asking the source; the count checked at
    // the end is still three.
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), -10.5);

    EXPECT_EQ(Transfer(kLm75Read, 3, kStartWordData), kInterrupt);  // Tos is no conversion
    EXPECT_EQ(asked, answers.size());
}

TEST_F(BoardTest, Lm78AsksItsSourceAtEachTemperatureRead) {
    double next = 40.7;
    int asked = 0;
    // The lambda reads next by reference, so changing the variable between reads changes the
    // answer. Each path to the temperature register must ask once, while register 0x40 must not
    // ask at all.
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

    // An empty function removes the source, after which the value set directly counts again and
    // the number of calls stays at two.
    board.SetLm78Source({});
    board.SetLm78Temperature(12.0);
    EXPECT_EQ(IsaRead(kLm78Temperature), 12);
    EXPECT_EQ(asked, 2);
}

// --- SMBus host ---------------------------------------------------------------

TEST_F(BoardTest, HostRegisterReadback) {
    // The control byte is 0x4D: start, the word-data protocol 0x0C and bit 0. Only the start bit
    // is dropped on reading back, which leaves 0x0D.
    Start(0x99, 0x03, 0x40 | 0x0C | 0x01);
    EXPECT_EQ(board.ReadPortByte(kControl), 0x0C | 0x01);  // start bit reads clear
    EXPECT_EQ(board.ReadPortByte(kCommand), 0x03);
    EXPECT_EQ(board.ReadPortByte(kAddress), 0x99);
    // These two offsets read as zero while the host is present; with the host absent the same
    // ports give 0xFF.
    EXPECT_EQ(board.ReadPortByte(0x5F01), 0x00);
    EXPECT_EQ(board.ReadPortByte(0x5F07), 0x00);
}

// Send byte moves the LM75's pointer and receive byte reads where it
// points; a quick command reaches no register; a block transfer runs as far
// as its command and count bytes.
TEST_F(BoardTest, ByteQuickAndBlockTransfersReachTheLm75AsTheirPhasesSay) {
    constexpr std::uint8_t kTos = 3;
    constexpr std::uint8_t kThyst = 2;

    EXPECT_EQ(Transfer(kLm75Write, kTos, kStartByte), kInterrupt);
    SetData(0x11, 0x22);
    // The command register holds 0 here. Had it been sent, the pointer would have moved to the
    // temperature and data 0 would not be 80.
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
    // Only the count byte reaches the chip, so it becomes the MSB of the limit: 0x3C is 60 C. The
    // low byte keeps its 0x00.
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
    // Both chips drive the bus: 0x3C & 0x50 is 0x10, a value neither would give alone.
    EXPECT_EQ(Data0(), 0x10);

    // With the chips apart again, a receive byte from each shows where its pointer was left. 0x50
    // and 0x3C prove that both had taken command 0x27 in the shared transfer.
    IsaWrite(kLm78SerialAddress, 0x2D);
    EXPECT_EQ(Transfer(kLm75Read, 0, kStartByte), kInterrupt);
    EXPECT_EQ(Data0(), 0x50);
    EXPECT_EQ(Transfer(kLm78Read, 0, kStartByte), kInterrupt);
    EXPECT_EQ(Data0(), 0x3C);
}

struct NackCase {
    const char* name;
    // Runs on the new board before the transfer starts, so each case differs only in why nobody
    // answers.
    std::function<void(SimulatedBoard&)> setUp;
    std::uint8_t address;
};

void PrintTo(const NackCase& c, std::ostream* out) { *out << c.name << " at " << Hex(c.address); }

class Nack : public BoardTest, public ::testing::WithParamInterface<NackCase> {};

TEST_P(Nack, LatchesDeviceErrorOnlyAndLeavesDataAlone) {
    GetParam().setUp(board);
    SetData(0x12, 0x34);
    // A word read is used so that both data registers would be overwritten if the host stored
    // bytes for an unanswered address. The failed transfer must still appear in the log.
    Start(GetParam().address, 0x00, kStartWordData);
    EXPECT_EQ(Status(), kDeviceError);
    EXPECT_EQ(Data0(), 0x12);
    EXPECT_EQ(Data1(), 0x34);
    ASSERT_EQ(board.RecentTransactions().size(), 1u);
    EXPECT_FALSE(board.RecentTransactions().back().acknowledged);
    EXPECT_EQ(board.RecentTransactions().back().statusLatched, kDeviceError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Nack,
    ::testing::Values(
        NackCase{"NobodyAtAddress", [](SimulatedBoard&) {}, kNobodyRead},
        NackCase{"Lm75Absent", [](SimulatedBoard& b) { b.SetLm75Present(false); }, kLm75Read},
        NackCase{"Lm75StopsAnswering",
                 [](SimulatedBoard& b) { b.SetFaults({.lm75StopsAnswering = true}); }, kLm75Read},
        NackCase{"Lm78SmbusAbsent", [](SimulatedBoard& b) { b.SetLm78SmbusPresent(false); },
                 kLm78Read},
        NackCase{"Lm78StopsAnswering",
                 [](SimulatedBoard& b) { b.SetFaults({.lm78StopsAnswering = true}); }, kLm78Read}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardTest, Lm78StopsAnsweringOnIsaToo) {
    IsaWrite(0x2B, 0x5C);
    board.SetFaults({.lm78StopsAnswering = true});
    EXPECT_EQ(board.ReadPortByte(kIsaIndex), 0xFF);
    EXPECT_EQ(board.ReadPortByte(kIsaData), 0xFF);
    // The chip is not answering, so this write must be lost. Once the fault is gone the register
    // still holds 0x5C, which also shows that the fault resets nothing.
    IsaWrite(0x2B, 0x00);
    board.SetFaults({});
    EXPECT_EQ(IsaRead(0x2B), 0x5C);
}

TEST_F(BoardTest, LatchedBitBlocksStartsUntilWrittenOne) {
    board.SetLm75Temperature(25.0);
    struct {
        std::uint8_t address, latched;
    } const cases[] = {{kLm75Read, kInterrupt}, {kNobodyRead, kDeviceError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.latched});
        EXPECT_EQ(Transfer(c.address, 0x00, kStartByteData), c.latched);
        const auto logged = board.RecentTransactions().size();

        // Data registers still take writes while a result is latched; only the start is blocked.
        // 0x77 would be replaced by 25 if the transfer ran after all.
        board.WritePortByte(kData0, 0x77);
        Start(kLm75Read, 0x00, kStartByteData);
        EXPECT_EQ(Status(), c.latched);
        EXPECT_EQ(Data0(), 0x77);
        EXPECT_EQ(board.RecentTransactions().size(), logged);

        board.WritePortByte(kStatus, 0x00);
        // Writing zeros, or ones everywhere except at the latched bit, must clear nothing. For
        // INTR, 0x02, the byte written is 0xFD.
        board.WritePortByte(kStatus, static_cast<std::uint8_t>(0xFF & ~c.latched));
        EXPECT_EQ(Status(), c.latched);
        board.WritePortByte(kStatus, c.latched);
        EXPECT_EQ(Status(), 0x00);

        Start(kLm75Read, 0x00, kStartByteData);
        EXPECT_EQ(Status(), kInterrupt);
        EXPECT_EQ(Data0(), 25);
        ClearStatus();
    }
}

class BusyReads : public BoardTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(BusyReads, BusyForThatManyStatusReadsThenDone) {
    const unsigned reads = GetParam();
    board.SetBusyReads(reads);
    board.SetLm75Temperature(42.0);
    Start(kLm75Read, 0x00, kStartByteData);
    for (unsigned i = 0; i < reads; ++i) {
        EXPECT_EQ(Status(), kHostBusy) << "read " << i;
        // This asks for pointer 3, which would give 80. The final 42 and the single log entry show
        // that it neither replaced nor followed the running transfer. With a count of 0 the loop
        // is skipped and the first status read already shows INTR.
        Start(kLm75Read, 0x03, kStartByteData);  // ignored while busy
    }
    EXPECT_EQ(Status(), kInterrupt);
    EXPECT_EQ(Data0(), 42);
    EXPECT_EQ(board.RecentTransactions().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Counts, BusyReads, ::testing::Values(0u, 1u, 3u, 10u),
                         [](const auto& info) { return std::to_string(info.param) + "Reads"; });

TEST_F(BoardTest, KillEndsTransferAsFailed) {
    // Five busy reads are owed and only one is used before the kill. The next read must show
    // failed at once instead of running the other four down.
    board.SetBusyReads(5);
    Start(kLm75Read, 0x00, kStartByteData);
    EXPECT_EQ(Status(), kHostBusy);
    board.WritePortByte(kControl, kKill);
    EXPECT_EQ(Status(), kFailed);
    board.WritePortByte(kControl, 0x00);
    board.WritePortByte(kStatus, kFailed);
    EXPECT_EQ(Status(), 0x00);
}

TEST_F(BoardTest, AbsentHostReadsHighAndIgnoresWrites) {
    board.SetHostPresent(false);
    for (std::uint16_t port = 0x5F00; port <= 0x5F07; ++port) {
        EXPECT_EQ(board.ReadPortByte(port), 0xFF) << std::hex << port;
    }
    // None of these writes may be kept for later: when the host returns, status and data 0 read
    // zero and the log is empty. The LM78's ISA ports work throughout.
    SetData(0x12, 0x34);
    Start(kLm75Read, 0x00, kStartWordData);
    EXPECT_EQ(IsaRead(0x40), 0x08);  // the LM78's ISA side does not depend on the host

    board.SetHostPresent(true);
    EXPECT_EQ(Status(), 0x00);
    EXPECT_EQ(Data0(), 0x00);
    EXPECT_TRUE(board.RecentTransactions().empty());
}

// --- Host faults ----------------------------------------------------------------

TEST_F(BoardTest, StuckBusyNeverCompletes) {
    board.SetBusyReads(1);
    Start(kLm75Read, 0x00, kStartByteData);
    board.SetFaults({.hostStuckBusy = true});
    // These 50 reads must not use up the one busy read still owed, which is why the host shows
    // busy exactly once more after the fault is lifted.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Status(), kHostBusy) << "read " << i;

    board.SetFaults({});
    EXPECT_EQ(Status(), kHostBusy);  // the one busy read it still owed
    EXPECT_EQ(Status(), kInterrupt);

    ClearStatus();
    board.SetFaults({.hostStuckBusy = true});
    // A host stuck busy ignores the start like any busy host, so the log keeps only the first
    // transfer.
    Start(kLm75Read, 0x00, kStartByteData);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Status(), kHostBusy) << "read " << i;
    EXPECT_EQ(board.RecentTransactions().size(), 1u);
}

TEST_F(BoardTest, StuckErrorBitCannotBeClearedAndBlocksStarts) {
    board.SetFaults({.errorBitStuck = true});
    EXPECT_EQ(Status(), kBusError);
    board.WritePortByte(kStatus, 0xFF);
    EXPECT_EQ(Status(), kBusError);

    board.WritePortByte(kData0, 0x77);
    Start(kLm75Read, 0x00, kStartByteData);
    EXPECT_EQ(Status(), kBusError);
    EXPECT_EQ(Data0(), 0x77);
    EXPECT_TRUE(board.RecentTransactions().empty());

    // The bit comes from the fault and not from a latched result, so lifting the fault leaves
    // status at zero without any clearing write.
    board.SetFaults({});
    EXPECT_EQ(Status(), 0x00);
}

TEST_F(BoardTest, GarbageInData0) {
    board.SetLm75Temperature(25.5);
    EXPECT_EQ(Transfer(kLm75Read, 0x00, kStartWordData), kInterrupt);
    board.SetFaults({.garbageInData0 = true});
    // The junk appears only in what a read of data 0 returns; the stored byte is untouched, as the
    // 25 at the end shows. Junk never equals the true byte nor the value just before it, so each
    // read is plainly wrong.
    std::uint8_t previous = Data0();
    EXPECT_NE(previous, 25);
    // Long enough that a generator allowed to repeat would be caught.
    for (int i = 0; i < 1000; ++i) {
        const std::uint8_t junk = Data0();
        EXPECT_NE(junk, 25);
        EXPECT_NE(junk, previous);
        previous = junk;
    }
    EXPECT_EQ(Data1(), 0x80);

    board.SetFaults({});
    EXPECT_EQ(Data0(), 25);
}

// --- Observation ----------------------------------------------------------------

TEST_F(BoardTest, EveryPortAccessCounts) {
    // Port 0x80 belongs to neither the host nor the ISA pair, and the last two accesses go to an
    // absent host, yet all five count. The SetHostPresent call is no port access and adds nothing.
    EXPECT_EQ(board.PortAccessCount(), 0u);
    board.ReadPortByte(0x80);
    board.WritePortByte(0x80, 0x01);
    board.ReadPortByte(kIsaData);
    board.SetHostPresent(false);
    board.WritePortByte(kStatus, 0xFF);
    board.ReadPortByte(kStatus);
    EXPECT_EQ(board.PortAccessCount(), 5u);
}

TEST_F(BoardTest, TransactionLogKeepsTheLast64InOrder) {
    std::vector<Transaction> heard;
    board.SetTransactionListener([&](const Transaction& t) {
        // By the time the listener runs, the transaction is in the log.
        EXPECT_EQ(board.RecentTransactions().back().command, t.command);
        heard.push_back(t);
    });
    board.SetLm78Temperature(-3.0);

    constexpr int kRuns = 70;
    for (int i = 0; i < kRuns; ++i) {
        // Every tenth transfer goes to the empty address, so the log must keep failures in order
        // among the successes. The loop index doubles as the command, which lets each entry be
        // recognised later.
        const bool answered = i % 10 != 0;
        Transfer(answered ? kLm78Read : kNobodyRead, static_cast<std::uint8_t>(i), kStartByteData);
    }
    Start(kLm78Read, 0x00, kStartByteData);  // ignored: INTR is still latched

    EXPECT_EQ(heard.size(), static_cast<std::size_t>(kRuns));
    const auto& log = board.RecentTransactions();
    ASSERT_EQ(log.size(), 64u);
    for (std::size_t j = 0; j < log.size(); ++j) {
        SCOPED_TRACE(j);
        // Of 70 transfers the first six have dropped out, so entry 0 is transfer 6 and entry 63 is
        // transfer 69. The same offset of 6 is used in the register checks below.
        const int i = static_cast<int>(j) + kRuns - 64;
        const bool answered = i % 10 != 0;
        EXPECT_EQ(log[j].command, i);
        EXPECT_EQ(log[j].address, answered ? kLm78Read : kNobodyRead);
        EXPECT_EQ(log[j].protocol, Protocol::kByteData);
        EXPECT_EQ(log[j].acknowledged, answered);
        EXPECT_EQ(log[j].statusLatched, answered ? kInterrupt : kDeviceError);
    }
    // Register 0x27 is the temperature; the NACKed transfer after it kept data 0.
    EXPECT_EQ(log[0x27 - 6].data0, 253);
    // Transfer 40 is a multiple of ten and got no answer, so its entry shows the 253 left in data
    // 0 by transfer 39. Transfer 41 is answered and replaces it with zero.
    EXPECT_EQ(log[0x28 - 6].data0, 253);
    EXPECT_EQ(log[0x29 - 6].data0, 0x00);

    board.SetLm75Temperature(-0.5);
    Transfer(kLm75Read, 0x00, kStartWordData);
    EXPECT_EQ(heard.back().protocol, Protocol::kWordData);
    EXPECT_EQ(heard.back().data0, 0xFF);
    EXPECT_EQ(heard.back().data1, 0x80);
}

// --- The host in front of any bus ---------------------------------------------

// Hears each transfer the host starts and answers with the outcome it is given.
class ScriptedBus final : public TransferBus {
public:
    // The request is stored before the preset answer is returned, so a test can see what the host
    // sent even when the outcome is a failure.
    TransferOutcome Run(const TransferRequest& request) override {
        heard.push_back(request);
        return answer;
    }

    // By default the transfer succeeds and brings no bytes, so the host leaves its data registers
    // as they were.
    TransferOutcome answer{.result = TransferResult::kDone};
    std::vector<TransferRequest> heard;
};

// Keeps what the host tells of each transfer it starts.
class StartedTransactions final : public TransactionObserver {
public:
    // Called for unanswered and unknown-protocol transfers as well. The entry is copied, so tests
    // can look at it after later transfers.
    void Started(const Transaction& transaction) override { seen.push_back(transaction); }

    std::vector<Transaction> seen;
};

// The host's registers by their offsets in the PIIX4 layout.
class HostOnScriptedBus : public ::testing::Test {
protected:
    HostOnScriptedBus() { host.SetObserver(&started); }

    // Offsets 4, 3 and 2 are address, command and control; control again goes last because it
    // starts the transfer.
    void Start(std::uint8_t address, std::uint8_t command, std::uint8_t control) {
        host.Write(4, address);
        host.Write(3, command);
        host.Write(2, control);
    }
    std::uint8_t Status() { return host.Read(0); }
    void SetData(std::uint8_t data0, std::uint8_t data1) {
        host.Write(5, data0);
        host.Write(6, data1);
    }
    std::uint8_t Data0() { return host.Read(5); }
    std::uint8_t Data1() { return host.Read(6); }

    ScriptedBus bus;
    StartedTransactions started;
    // The host works with the bus and the observer for its whole life, so both are declared before
    // it and are destroyed after it.
    Piix4Host host{bus};
};

TEST_F(HostOnScriptedBus, StartHandsTheBusWhatTheRegistersHold) {
    const struct {
        std::uint8_t control;
        Protocol protocol;
    } protocols[] = {{kStartQuick, Protocol::kQuick},
                     {kStartByte, Protocol::kByte},
                     {kStartByteData, Protocol::kByteData},
                     {kStartWordData, Protocol::kWordData},
                     {kStartBlock, Protocol::kBlock}};
    for (const auto& p : protocols) {
        for (const bool read : {false, true}) {
            SCOPED_TRACE(testing::Message() << "control " << Hex(p.control) << " read " << read);
            // Emptying the list makes front() the request of this round. The INTR of each round is
            // cleared at its end, or the next start would be ignored.
            bus.heard.clear();
            SetData(0x12, 0x34);
            Start(read ? kLm75Read : kLm75Write, 0x03, p.control);
            ASSERT_EQ(bus.heard.size(), 1u);
            const TransferRequest& request = bus.heard.front();
            // The host splits the address byte: 0x98 and 0x99 both give 0x4C, and bit 0 becomes
            // the read flag. Data 0 and data 1 are handed over for reads too.
            EXPECT_EQ(request.address, 0x4C);
            EXPECT_EQ(request.read, read);
            EXPECT_EQ(request.protocol, p.protocol);
            EXPECT_EQ(request.command, 0x03);
            EXPECT_EQ(request.data0, 0x12);
            EXPECT_EQ(request.data1, 0x34);
            EXPECT_EQ(Status(), kInterrupt);
            host.Write(0, kInterrupt);
        }
    }
}

TEST_F(HostOnScriptedBus, UnknownProtocolEndsAsDeviceErrorWithoutReachingTheBus) {
    // These are protocol numbers 4, 6 and 7 with the start bit: 0x40 | 4 << 2 is 0x50. The host
    // ends them itself, but the observer still hears of them.
    for (const std::uint8_t control : {0x50, 0x58, 0x5C}) {
        SCOPED_TRACE(Hex(control));
        Start(kLm75Read, 0x00, control);
        EXPECT_EQ(Status(), kDeviceError);
        EXPECT_TRUE(bus.heard.empty());
        EXPECT_EQ(started.seen.back().protocol, Protocol::kUnknown);
        EXPECT_FALSE(started.seen.back().acknowledged);
        host.Write(0, kDeviceError);
    }
}

struct OutcomeCase {
    const char* name;
    TransferOutcome outcome;
    std::uint8_t status;  // latched once the busy period is over
    std::uint8_t data0;   // the data registers then
    std::uint8_t data1;
    // False only when no device answered; a collision or a failed transfer still counts as
    // acknowledged.
    bool acknowledged;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class BusOutcome : public HostOnScriptedBus, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(BusOutcome, ShowsInTheRegistersAfterTheBusyPeriodAndBlocksStartsUntilCleared) {
    const OutcomeCase& c = GetParam();
    bus.answer = c.outcome;
    // With two busy reads the third status read shows the result. Until then data 0 and data 1
    // must keep 0x12 0x34, even when the outcome brings new bytes.
    host.SetBusyReads(2);
    SetData(0x12, 0x34);
    Start(kLm75Read, 0x00, kStartWordData);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Status(), kHostBusy);
        EXPECT_EQ(Data0(), 0x12);
        EXPECT_EQ(Data1(), 0x34);
    }
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Data0(), c.data0);
    EXPECT_EQ(Data1(), c.data1);

    ASSERT_EQ(started.seen.size(), 1u);
    const Transaction& logged = started.seen.back();
    // The log entry carries the final status and data, the same values the registers show once the
    // busy period is over.
    EXPECT_EQ(logged.statusLatched, c.status);
    EXPECT_EQ(logged.acknowledged, c.acknowledged);
    EXPECT_EQ(logged.data0, c.data0);
    EXPECT_EQ(logged.data1, c.data1);

    // Without busy reads the remaining starts can only be held up by the latched result. The first
    // is ignored and the bus has still heard one request; after the status bit is written back the
    // second gets through.
    host.SetBusyReads(0);
    Start(kLm75Read, 0x00, kStartWordData);
    EXPECT_EQ(bus.heard.size(), 1u);
    host.Write(0, c.status);
    EXPECT_EQ(Status(), 0x00);
    Start(kLm75Read, 0x00, kStartWordData);
    EXPECT_EQ(bus.heard.size(), 2u);
}

// Data 0 and data 1 hold 0x12 0x34 when the transfer starts.
const OutcomeCase kOutcomes[] = {
    {"DoneWithTwoBytes", {TransferResult::kDone, 0xAB, 0xCD}, kInterrupt, 0xAB, 0xCD, true},
    {"DoneWithOneByte", {TransferResult::kDone, 0xAB, std::nullopt}, kInterrupt, 0xAB, 0x34, true},
    {"DoneWithNoBytes", {TransferResult::kDone}, kInterrupt, 0x12, 0x34, true},
    {"Nack", {TransferResult::kNoAcknowledge, 0xAB, 0xCD}, kDeviceError, 0x12, 0x34, false},
    {"Collision", {TransferResult::kCollision, 0xAB, 0xCD}, kBusError, 0x12, 0x34, true},
    {"Failed", {TransferResult::kFailed, 0xAB, 0xCD}, kFailed, 0x12, 0x34, true},
};

// The three failing outcomes carry bytes on purpose: the host must discard 0xAB 0xCD and keep 0x12
// 0x34. With a single byte, data 0 changes and data 1 stays at 0x34.
INSTANTIATE_TEST_SUITE_P(Outcomes, BusOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
