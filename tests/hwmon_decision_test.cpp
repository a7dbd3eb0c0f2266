// SPDX-License-Identifier: MIT
// The hwmon road as rows of the road decision: where a kernel driver holds
// a chip (its reading is the chip's, the other chip still read itself over
// the adapter, no address forced), where neither register road reaches the
// chips, when asked or when a sensor is named; its words; and the roads
// carried out on a fake machine, kernel and libsensors.

#include <gtest/gtest.h>
#include <sensors/sensors.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hw/road/bus_road.h"
#include "hw/road/road_decision.h"
#include "hw/road/road_words.h"
#include "testing/fake_i2c_dev.h"
#include "testing/fake_libsensors.h"
#include "testing/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using kelvane::hw::road::BusChoice;
using kelvane::hw::road::MachineFacts;
using kelvane::hw::road::Reason;
using kelvane::hw::road::RoadDecision;
using kelvane::io::Chip;
using kelvane::testing::FakeChip;
using kelvane::testing::FakeI2cDev;
using kelvane::testing::FakeLibsensors;
using kelvane::testing::I2cCall;
using Kind = RoadDecision::Kind;
using Mode = BusChoice::Mode;

// An index port at 0x295 and its data port at 0x296. The carried-out tests write register number
// 0x27 to the first and read the value from the second.
const kelvane::hw::direct::PortRange kLm78{0x295, 2};
// Six ports from 0x5F00 to 0x5F05, the span Transfer drives: status at +0, control at +2, command
// at +3, slave address at +4 and data at +5.
const kelvane::hw::direct::PortRange kHost{0x5F00, 6};
// The trailing 5f00 is the base of kHost in hex. The same text is laid in the scratch sysfs, given
// to the fake LM75 as its adapter and expected inside the messages, so a change here has to be
// matched in the literal words below.
constexpr const char* kPiix4 = "SMBus PIIX4 adapter at 5f00";

// Base facts for a machine whose SMBus host has a kernel adapter, number 0, and whose chips no
// driver holds. The helpers below add to it or take away from it.
MachineFacts OldBoard() {
    MachineFacts facts{.ports = {kLm78, kHost}, .hwmonOffered = true};
    facts.hostAdapter = {{0, kPiix4}};
    return facts;
}
// The same two port ranges, but with no kernel adapter and no PIIX4 function. Port I/O being
// possible is not enough for the direct road: the table expects hwmon for these facts, and direct
// once Consenting has set two more.
MachineFacts CurrentPc() {
    return {.ports = {kLm78, kHost}, .piix4Function = false, .portIo = true, .hwmonOffered = true};
}

struct Row {
    const char* name;
    MachineFacts facts;
    BusChoice choice;
    RoadDecision decision;
    // gtest finds this by argument-dependent lookup and prints the row's name in a failure;
    // without it the message would show the raw bytes of the struct.
    friend void PrintTo(const Row& r, std::ostream* out) { *out << r.name; }
};

class HwmonDecide : public ::testing::TestWithParam<Row> {};

// Facts and choice go in as plain values, so the rows need no scratch tree, fake kernel or fake
// libsensors. HwmonCarried covers the gathering of such facts from a machine.
TEST_P(HwmonDecide, FollowsTheFacts) {
    EXPECT_EQ(kelvane::hw::road::Decide(GetParam().facts, GetParam().choice), GetParam().decision);
}

// Takes the facts by value and returns the changed copy, so calls can be nested, as in
// WithoutHwmon(Held(...)). The holder strings are driver names, and HwmonWords expects them in
// brackets after each chip's address.
MachineFacts Held(MachineFacts facts, bool lm78, bool lm75) {
    if (lm78) facts.lm78Holder = "lm78";
    if (lm75) facts.lm75Holder = "lm75";
    return facts;
}
MachineFacts WithoutHwmon(MachineFacts facts) {
    facts.hwmonOffered = false;
    return facts;
}
// Sets both the PIIX4 function and the raw I/O grant. On top of CurrentPc, which already has
// portIo, this turns the expected road from kHwmon to kDirect.
MachineFacts Consenting(MachineFacts facts) {
    facts.piix4Function = true;
    facts.rawIoGranted = true;
    return facts;
}

// The hwmon road that still knows adapter 0. Each flag says whether that chip is read over the
// adapter: true, false means the LM78 itself and the LM75 from its driver; false, false means both
// from drivers.
RoadDecision Shared(Reason why, bool lm78Itself, bool lm75Itself) {
    return {.road = Kind::kHwmon,
            .why = why,
            .adapter = 0,
            .adapterName = kPiix4,
            .lm78Itself = lm78Itself,
            .lm75Itself = lm75Itself};
}

// Held chips lead to hwmon only while it is offered; with hwmonOffered false the same two holders
// give the kernel road. Naming a CPU sensor moves just the LM75's side, so lm78Itself stays true.
// Asking for i2c-dev wins over both holders, and asking for hwmon gives a decision with no adapter
// in it, although the board has one. The lambda turns row names into test names, so each must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, HwmonDecide,
    ::testing::Values(
        Row{"NoDriverHoldsAChipTheKernelRoadAsBefore",
            OldBoard(),
            {},
            {.road = Kind::kKernel, .adapter = 0, .adapterName = kPiix4}},
        Row{"Lm75HeldItsDriversReadingTheLm78Itself",
            Held(OldBoard(), false, true),
            {},
            Shared(Reason::kDriversHold, true, false)},
        Row{"BothHeldBothFromTheirDrivers",
            Held(OldBoard(), true, true),
            {},
            Shared(Reason::kDriversHold, false, false)},
        Row{"HeldButNoHwmonRoadTheKernelRoad",
            WithoutHwmon(Held(OldBoard(), true, true)),
            {},
            {.road = Kind::kKernel, .adapter = 0, .adapterName = kPiix4}},
        Row{"ASensorNamedTakesHwmonForIt",
            OldBoard(),
            {.cpuSensor = "coretemp-*/temp1"},
            Shared(Reason::kSensorNamed, true, false)},
        Row{"I2cDevAskedReadsPastTheDrivers",
            Held(OldBoard(), true, true),
            {Mode::kI2cDev, 0},
            {.road = Kind::kKernel, .why = Reason::kAdapterAsked, .adapter = 0}},
        Row{"CurrentPcNoRegisterRoadTheHwmonRoad",
            CurrentPc(),
            {},
            {.road = Kind::kHwmon,
             .why = Reason::kNoRegisterRoad,
             .registerRoad = Reason::kNoPiix4Function}},
        Row{"ConsentAndAHostStillTheChipsThemselves",
            Consenting(CurrentPc()),
            {},
            {.road = Kind::kDirect, .why = Reason::kPortsTaken, .ranges = {kLm78, kHost}}},
        Row{"HwmonAskedAlone",
            Held(OldBoard(), false, true),
            {Mode::kHwmon},
            {.road = Kind::kHwmon, .why = Reason::kHwmonAsked}}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds what Words needs from the same inputs the table uses. The decision has to be made before
// facts is moved into the result; made afterwards, it would be drawn from a moved-from object.
kelvane::hw::road::Telling On(MachineFacts facts, BusChoice choice) {
    const RoadDecision decision = kelvane::hw::road::Decide(facts, choice);
    return {.programPath = "/usr/bin/kelvane",
            .choice = choice,
            .facts = std::move(facts),
            .decision = decision,
            .lockDirectory = "/run/lock"};
}

TEST(HwmonWords, SayWhyTheHwmonRoad) {
    EXPECT_EQ(kelvane::hw::road::Words(Reason::kDriversHold, On(Held(OldBoard(), true, true), {})),
              "kelvane: a kernel driver holds the LM78 at 0x2D (lm78) and the LM75 at 0x4C (lm75) "
              "on /dev/i2c-0 (SMBus PIIX4 adapter at 5f00), so that reading is the driver's, "
              "through libsensors; --bus=i2c-dev:0 reads the chip past the driver.");
    // Two reasons in one message: first what kept the register road closed, which the decision
    // carries as registerRoad, then the turn to the hwmon drivers.
    EXPECT_EQ(kelvane::hw::road::Words(Reason::kNoRegisterRoad, On(CurrentPc(), {})),
              "kelvane: no kernel SMBus adapter for the host at 0x5F00, and no PIIX4-family SMBus "
              "function is on the PCI bus, so the I/O ports are left alone; --bus=i2c-dev:N reads "
              "the sensors through another adapter (i2cdetect -l lists them). Reading the "
              "kernel's hwmon drivers instead (kelvane --list-sensors lists what they offer).");
    EXPECT_EQ(kelvane::hw::road::Words(Reason::kHwmonAsked, On(CurrentPc(), {Mode::kHwmon})),
              "kelvane: reading the temperatures from the kernel's hwmon drivers, as --bus=hwmon "
              "asks (kelvane --list-sensors lists what they offer).");
}

// The old board under stock Linux, sensors-detect's lm75 bound at 0x4C:
// the LM75's reading is the driver's, the LM78 is read itself over the
// adapter, and no address is forced.
class HwmonCarried : public ::testing::Test {
protected:
    // The name ends in a newline, as sysfs attributes do, while the messages expected below carry
    // it without one.
    void LayAdapter() {
        WriteFile(scratch.path() / "sys/bus/i2c/devices/i2c-0/name", std::string(kPiix4) + "\n");
    }
    // A driver holds a client when the client's directory has a driver link. The client name is
    // the bus number and the address in hex: 0-004c is address 0x4C on i2c-0.
    void Bind(const char* client, const char* driver) {
        fs::create_directories(scratch.path() / "sys/bus/i2c/drivers" / driver);
        fs::create_directories(scratch.path() / "sys/bus/i2c/devices" / client);
        // The target is relative, so it resolves inside the scratch tree and not in the real /sys.
        // From sys/bus/i2c/devices/0-004c, four steps up reach sys, and bus/i2c/drivers/lm75
        // follows from there. Both directories are made first, because the link needs its parent
        // to exist.
        fs::create_directory_symlink(fs::path("../../../../bus/i2c/drivers") / driver,
                                     scratch.path() / "sys/bus/i2c/devices" / client / "driver");
    }
    // An ofstream does not create missing directories, hence the call before it. The temporary
    // stream closes at the end of its statement, so the text is on disk before Choose reads the
    // tree.
    static void WriteFile(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Gathers the facts from the scratch tree and the two fakes, decides, and builds the backend.
    // The messages collect in err. The fakes are fixture members, so they outlive the road a test
    // holds.
    kelvane::hw::road::Road Choose(BusChoice choice = {}) {
        kelvane::hw::road::RoadSystem system;
        system.root = scratch.path();
        system.i2c = &kernel;
        // Without the grant the direct road stays closed, so these tests do not depend on the
        // rights of the user who runs them.
        system.rawIoGranted = false;
        system.sensors = &sensors;
        return kelvane::hw::road::ChooseRoad(choice, {kLm78, kHost}, "kelvane", system, err);
    }
    // One transfer as the monitor runs it: the data byte, or none.
    static std::optional<int> Transfer(kelvane::io::PortBackend& ports, std::uint8_t address,
                                       std::uint8_t control) {
        // Status bits are cleared by writing them back as ones. A bit left from an earlier
        // transfer would otherwise spoil the check of the status after this one.
        ports.WritePortByte(0x5F00, ports.ReadPortByte(0x5F00));
        ports.WritePortByte(0x5F04, address);
        // 0x5B is the LM78's read address, 0x2D << 1 | 1, and wants register 0x27. Every other
        // address gets register 0x00, where the LM75 keeps its temperature.
        ports.WritePortByte(0x5F03, address == 0x5B ? 0x27 : 0x00);
        // Control goes last because its start bit sets the transfer off with the address and
        // command already written. The callers pass 0x48 for a byte read and 0x4C for a word read.
        ports.WritePortByte(0x5F02, control);
        // 0x02 alone means finished with no error bit set. Any other status counts as no answer,
        // and the data register is not read.
        if (ports.ReadPortByte(0x5F00) != 0x02) return std::nullopt;
        return ports.ReadPortByte(0x5F05);
    }

    kelvane::testing::ScratchDirectory scratch;
    FakeI2cDev kernel;
    FakeLibsensors sensors;
    std::ostringstream err;
};

// The LM78 answers 31 at register 0x27 through the fake adapter, while 0x4C is held and its
// reading has to come from libsensors. The two values differ, so a reading taken from the wrong
// source would show.
TEST_F(HwmonCarried, OldBoardWithTheLm75DriverForcesNoAddress) {
    LayAdapter();
    Bind("0-004c", "lm75");
    kernel.SetOpen("/dev/i2c-0", 0);
    kernel.HoldAddress(0x4C);
    kernel.Reply(false, 0x2D, 0x27, 31);
    sensors.chips = {{.name = "lm75-i2c-0-4c",
                      .prefix = "lm75",
                      .busType = SENSORS_BUS_TYPE_I2C,
                      .address = 0x4C,
                      .adapter = kPiix4,
                      .driver = "lm75",
                      .temps = {{.feature = "temp1", .celsius = 44.5}}}};
    kelvane::hw::road::Road road = Choose();
    ASSERT_EQ(road.kind, kelvane::hw::road::Road::Kind::kHwmon);
    EXPECT_EQ(Transfer(*road.backend, 0x5B, 0x48), 31) << "the LM78 itself, over the adapter";
    road.backend->WritePortByte(0x295, 0x27);
    EXPECT_EQ(road.backend->ReadPortByte(0x296), 31) << "its ISA pair, as on the kernel road";
    // 44.5 becomes 44: the byte carries whole degrees, like the high byte of the LM75's own
    // register, where the half degree sits in the low byte.
    EXPECT_EQ(Transfer(*road.backend, 0x99, 0x4C), 44) << "the LM75's driver";
    EXPECT_EQ(road.backend->SourceDescription(Chip::kLm75),
              "LM75 at 0x4C, read from the kernel's lm75 driver");
    EXPECT_EQ(road.backend->SourceDescription(Chip::kLm78), "");
    // Other calls on the adapter are expected, since the LM78 is read there. What is ruled out is
    // forcing any address, or selecting 0x4C even without force.
    for (const I2cCall& call : kernel.calls) {
        EXPECT_NE(call.kind, I2cCall::kForceAddress);
        EXPECT_FALSE(call.kind == I2cCall::kUseAddress && call.argument == 0x4C)
            << "no look at the held address at all";
    }
    // The whole output is compared, so an extra line fails the test too. The reason for the road
    // comes first, then one line naming the source of each reading.
    EXPECT_EQ(err.str(),
              "kelvane: a kernel driver holds the LM75 at 0x4C (lm75) on /dev/i2c-0 (SMBus PIIX4 "
              "adapter at 5f00), so that reading is the driver's, through libsensors; "
              "--bus=i2c-dev:0 reads the chip past the driver.\n"
              "kelvane: the system reading: the LM78 itself, on /dev/i2c-0; the CPU reading: "
              "LM75 at 0x4C, read from the kernel's lm75 driver.\n");
}

// Both of sensors-detect's drivers: the lm78 on the ISA pair, the lm75 at
// 0x4C. Both readings are the drivers'; no /dev/i2c-N is opened.
TEST_F(HwmonCarried, OldBoardWithBothDriversTouchesNoDevice) {
    LayAdapter();
    Bind("0-004c", "lm75");
    fs::create_directories(scratch.path() / "sys/bus/platform/drivers/lm78");
    // The platform device carries its I/O base in decimal, 656 being 0x290, while libsensors
    // writes the same base in hex as lm78-isa-0290.
    fs::create_directories(scratch.path() / "sys/bus/platform/devices/lm78.656");
    fs::create_directory_symlink("../../../../bus/platform/drivers/lm78",
                                 scratch.path() / "sys/bus/platform/devices/lm78.656/driver");
    // The device would open without error, so an empty call list at the end means that no attempt
    // was made, not that one failed.
    kernel.SetOpen("/dev/i2c-0", 0);
    sensors.chips = {{.name = "lm78-isa-0290",
                      .prefix = "lm78",
                      .address = 0x290,
                      .driver = "lm78",
                      .temps = {{.feature = "temp1", .celsius = 33}}},
                     {.name = "lm75-i2c-0-4c",
                      .prefix = "lm75",
                      .busType = SENSORS_BUS_TYPE_I2C,
                      .address = 0x4C,
                      .adapter = kPiix4,
                      .driver = "lm75",
                      .temps = {{.feature = "temp1", .celsius = -0.5}}}};
    kelvane::hw::road::Road road = Choose();
    ASSERT_EQ(road.kind, kelvane::hw::road::Road::Kind::kHwmon);
    EXPECT_EQ(Transfer(*road.backend, 0x5B, 0x48), 33);
    // Rounding goes down, not toward zero: -0.5 gives -1, which is 0xFF as a two's complement
    // byte. Cutting the fraction off would give 0.
    EXPECT_EQ(Transfer(*road.backend, 0x99, 0x4C), 0xFF) << "-0.5 C: -1, as the LM75's own byte";
    road.backend->WritePortByte(0x295, 0x27);
    EXPECT_EQ(road.backend->ReadPortByte(0x296), 33) << "the ISA pair holds the same";
    EXPECT_EQ(road.backend->SourceDescription(Chip::kLm78),
              "LM78 at I/O 0x290, read from the kernel's lm78 driver");
    EXPECT_TRUE(kernel.calls.empty()) << "no /dev/i2c-N touched";
}

// The adapter cannot be opened: the LM78, read itself there, does not
// answer and says why; the LM75's driver still gives its reading.
TEST_F(HwmonCarried, AnAdapterThatDoesNotOpenLeavesOnlyTheChipReadThere) {
    LayAdapter();
    Bind("0-004c", "lm75");
    // The adapter is still listed in sysfs, so the decision is the same as when it opens. The
    // failure shows up later, as the LM78's missing answer.
    kernel.SetOpen("/dev/i2c-0", EACCES);
    sensors.chips = {{.name = "lm75-i2c-0-4c",
                      .prefix = "lm75",
                      .busType = SENSORS_BUS_TYPE_I2C,
                      .address = 0x4C,
                      .adapter = kPiix4,
                      .driver = "lm75",
                      .temps = {{.feature = "temp1", .celsius = 41}}}};
    kelvane::hw::road::Road road = Choose();
    ASSERT_EQ(road.kind, kelvane::hw::road::Road::Kind::kHwmon);
    EXPECT_EQ(Transfer(*road.backend, 0x99, 0x4C), 41);
    EXPECT_EQ(Transfer(*road.backend, 0x5B, 0x48), std::nullopt);
    const std::string reason = road.backend->NoAnswerReason(Chip::kLm78);
    EXPECT_EQ(reason,
              "kelvane: no permission to open /dev/i2c-0 (SMBus PIIX4 adapter at 5f00); add "
              "yourself to the i2c group, or grant access to /dev/i2c-0.")
        << "without the words that say nothing answers";
    // The reason handed out for the chip is also printed while the road is being chosen, ending
    // its line there.
    EXPECT_NE(err.str().find(reason + "\n"), std::string::npos) << err.str();
}

// The scratch tree stays empty, so there is no adapter and no PIIX4 function. The k10temp input
// stands in for the CPU reading, but nothing stands in for the system one.
TEST_F(HwmonCarried, CurrentPcTakesTheStandIns) {
    sensors.chips = {{.name = "k10temp-pci-00c3",
                      .prefix = "k10temp",
                      .busType = SENSORS_BUS_TYPE_PCI,
                      .driver = "k10temp",
                      .temps = {{.feature = "temp1", .label = "Tctl", .celsius = 58}}}};
    kelvane::hw::road::Road road = Choose();
    ASSERT_EQ(road.kind, kelvane::hw::road::Road::Kind::kHwmon);
    EXPECT_EQ(Transfer(*road.backend, 0x99, 0x4C), 58);
    EXPECT_EQ(Transfer(*road.backend, 0x5B, 0x48), std::nullopt);
    const std::string reason = road.backend->NoAnswerReason(Chip::kLm78);
    // rfind with position 0 can match only at the start, so this checks the prefix: the register
    // road's finding comes before the hwmon one.
    EXPECT_EQ(reason.rfind("kelvane: no kernel SMBus adapter for the host at 0x5F00", 0), 0u)
        << "what the register roads found first\n"
        << reason;
    EXPECT_NE(reason.find("No LM78 driver, and none of this machine's temperature inputs stands "
                          "for the system reading"),
              std::string::npos)
        << reason;
    EXPECT_TRUE(kernel.calls.empty()) << "no /dev/i2c-N touched";
}

// With no chips in the fake libsensors, neither reading has a source, and both chips must give the
// identical text, including the hint to list the sensors.
TEST_F(HwmonCarried, NoHwmonAtAllIsOneReasonForBoth) {
    kelvane::hw::road::Road road = Choose();
    ASSERT_EQ(road.kind, kelvane::hw::road::Road::Kind::kHwmon);
    const std::string system = road.backend->NoAnswerReason(Chip::kLm78);
    EXPECT_EQ(road.backend->NoAnswerReason(Chip::kLm75), system);
    EXPECT_NE(system.find("No kernel temperature driver is loaded"), std::string::npos) << system;
    EXPECT_NE(system.find("kelvane --list-sensors"), std::string::npos) << system;
}

// The adapter is present and would open, yet an explicit request for hwmon keeps the road off it.
// With no chips in libsensors the LM78 has no answer, rather than falling back to the register
// read that is used when a driver holds just the LM75.
TEST_F(HwmonCarried, HwmonAskedReadsNoChipItself) {
    LayAdapter();
    kernel.SetOpen("/dev/i2c-0", 0);
    kelvane::hw::road::Road road = Choose({.mode = Mode::kHwmon});
    ASSERT_EQ(road.kind, kelvane::hw::road::Road::Kind::kHwmon);
    EXPECT_EQ(Transfer(*road.backend, 0x5B, 0x48), std::nullopt);
    EXPECT_TRUE(kernel.calls.empty());
}

}  // namespace
