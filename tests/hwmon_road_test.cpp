// SPDX-License-Identifier: MIT
// The hwmon road on a fake libsensors: what it makes of each chip the
// library lists, a configuration that does not parse, a library that does
// not start, the user's own choice of inputs, how each source is named for
// the window and --list-sensors, and reads that fail or whose chip went.

#include <gtest/gtest.h>
#include <sensors/error.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "hw/hwmon/hwmon_road.h"
#include "testing/fake_libsensors.h"

namespace {

using kelvane::hw::hwmon::Basis;
using kelvane::hw::hwmon::HwmonRoad;
using kelvane::hw::hwmon::UserSensors;
using kelvane::io::Chip;
using kelvane::testing::FakeChip;
using kelvane::testing::FakeLibsensors;
using kelvane::testing::FakeTemp;

// Builds an HwmonRoad on a fake libsensors and checks the route from listed chips to inputs, from
// inputs to the plan's system and CPU picks, and from the picks to the register front that Ports()
// returns. The road scans the library while it is constructed, so a test fills fake.chips first.
// Later edits to the same fake reach the following reads, which is how failures and vanished chips
// are staged. The fake also records its starts, clean-ups and value reads, so tests can check what
// the road did not do.
FakeChip Nct6798() {
    return {.name = "nct6798-isa-0290",
            .prefix = "nct6798",
            .address = 0x290,
            .driver = "nct6775",
            .temps = {{.feature = "temp1", .label = "SYSTIN", .celsius = 34},
                      {.feature = "temp2", .label = "CPUTIN", .celsius = 41}}};
}
FakeChip Coretemp() {
    return {.name = "coretemp-isa-0000",
            .prefix = "coretemp",
            .driver = "coretemp",
            .temps = {{.feature = "temp1", .label = "Package id 0", .celsius = 52},
                      {.feature = "temp2", .label = "Core 0", .celsius = 49}}};
}
FakeChip K10temp() {
    return {.name = "k10temp-pci-00c3",
            .prefix = "k10temp",
            .busType = SENSORS_BUS_TYPE_PCI,
            .address = 0xC3,
            .driver = "k10temp",
            .temps = {{.feature = "temp1", .label = "Tctl", .celsius = 61.25}}};
}
// No label is given, as for the LM75 below, so the input's label falls back to the feature name.
FakeChip Lm78Isa() {
    return {.name = "lm78-isa-0290",
            .prefix = "lm78",
            .address = 0x290,
            .driver = "lm78",
            .temps = {{.feature = "temp1", .celsius = 31}}};
}
FakeChip Lm75() {
    return {.name = "lm75-i2c-0-4c",
            .prefix = "lm75",
            .busType = SENSORS_BUS_TYPE_I2C,
            .busNumber = 0,
            .address = 0x4C,
            .adapter = "SMBus PIIX4 adapter at 5f00",
            .driver = "lm75",
            .temps = {{.feature = "temp1", .celsius = -0.5}}};
}

// Members are built in declaration order, so diagnostics must stay above road, whose constructor
// is handed the stream. The fake is passed by reference and must outlive this object.
struct Road {
    explicit Road(FakeLibsensors& fake, UserSensors user = {}) : road(fake, user, diagnostics) {}
    std::ostringstream diagnostics;
    HwmonRoad road;
};

TEST(HwmonFacts, AreWhatTheLibraryAndTheDriverSay) {
    FakeLibsensors fake;
    fake.chips = {Lm75(), K10temp()};
    // An input without a value is still listed, with its failure in place of the temperature.
    // libsensors reports errors as negative numbers, hence the minus sign.
    fake.chips[1].temps.push_back({.feature = "temp3", .error = -SENSORS_ERR_IO, .type = 6});
    Road r(fake);
    const auto& inputs = r.road.Inputs();
    // ASSERT, not EXPECT: the lines below index up to inputs[2] and would run past the end of a
    // shorter list.
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].Name(), "lm75-i2c-0-4c/temp1");
    EXPECT_EQ(inputs[0].adapter, "SMBus PIIX4 adapter at 5f00");
    EXPECT_EQ(inputs[0].address, 0x4C);
    EXPECT_EQ(inputs[0].label, "temp1") << "no label: the feature's name, as sensors shows it";
    // -0.5 has an exact binary form, so comparing the doubles for equality is sound.
    EXPECT_EQ(inputs[0].celsius, -0.5);
    EXPECT_EQ(inputs[1].label, "Tctl");
    EXPECT_EQ(inputs[1].driver, "k10temp");
    EXPECT_FALSE(inputs[2].celsius);
    EXPECT_EQ(inputs[2].sensorType, 6);
    EXPECT_EQ(inputs[2].readFailure, "the driver reported an I/O error (EIO)");
    EXPECT_EQ(fake.inits, std::vector<bool>{false}) << "the system's configuration, once";
}

// A configuration that does not parse: one line naming the file, then the
// library starts on an empty one, whether libsensors failed or went on.
TEST(HwmonConfiguration, ThatDoesNotParseIsOneLineAndLeftOut) {
    // With 0 the library reports the bad line but starts anyway; with -SENSORS_ERR_PARSE the start
    // itself fails. Both must end in the same state.
    for (const int result : {0, -SENSORS_ERR_PARSE}) {
        FakeLibsensors fake;
        fake.chips = {Coretemp()};
        fake.systemInitResult = result;
        fake.systemParseError = "/etc/sensors.d/board.conf:3: Invalid keyword";
        Road r(fake);
        const std::string line = r.diagnostics.str();
        EXPECT_NE(line.find("/etc/sensors.d/board.conf:3"), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_EQ(fake.inits, (std::vector<bool>{false, true})) << "then an empty configuration";
        // Only a start that succeeded has something to release, so the clean-up before the second
        // start happens for 0 and not for the error.
        EXPECT_EQ(fake.cleanups, result == 0 ? 1 : 0) << "a half-read configuration goes first";
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(r.road.Plan().cpu.input);
        EXPECT_EQ(r.road.Inputs()[*r.road.Plan().cpu.input].Name(), "coretemp-isa-0000/temp1");
    }
}

TEST(HwmonConfiguration, ThatParsesSaysNothing) {
    FakeLibsensors fake;
    fake.chips = {Coretemp()};
    Road r(fake);
    EXPECT_EQ(r.diagnostics.str(), "");
}

TEST(HwmonLibrary, ThatDoesNotStartLeavesBothWithItsReason) {
    FakeLibsensors fake;
    fake.chips = {Coretemp()};
    fake.systemInitResult = -SENSORS_ERR_KERNEL;
    Road r(fake);
    // Coretemp is in the fake, yet neither reading gets a source: without a started library no
    // chip can be listed.
    for (const Chip chip : {Chip::kLm78, Chip::kLm75}) {
        const std::string reason = r.road.Ports().NoAnswerReason(chip);
        EXPECT_NE(reason.find("libsensors could not start"), std::string::npos) << reason;
    }
    EXPECT_EQ(fake.cleanups, 0) << "nothing to clean up after a failed start";
}

TEST(HwmonNoDriver, IsOneReasonForBoth) {
    FakeLibsensors fake;
    Road r(fake);
    const std::string system = r.road.Ports().NoAnswerReason(Chip::kLm78);
    EXPECT_NE(system.find("No kernel temperature driver is loaded"), std::string::npos) << system;
    // With no chip at all, both share the general reason. Where only one reading lacks a source
    // the text is specific to it, such as "No LM78 driver" when coretemp alone is present.
    EXPECT_EQ(r.road.Ports().NoAnswerReason(Chip::kLm75), system);
}

// The window's words for each source.
struct Described {
    const char* name;
    std::vector<FakeChip> chips;
    // An empty string expects no description, as nothing stands behind that reading.
    std::string system;
    std::string cpu;
    friend void PrintTo(const Described& d, std::ostream* out) { *out << d.name; }
};

class HwmonDescription : public ::testing::TestWithParam<Described> {};

TEST_P(HwmonDescription, NamesTheTrueSource) {
    FakeLibsensors fake;
    fake.chips = GetParam().chips;
    Road r(fake);
    EXPECT_EQ(r.road.Ports().SourceDescription(Chip::kLm78), GetParam().system);
    EXPECT_EQ(r.road.Ports().SourceDescription(Chip::kLm75), GetParam().cpu);
}

// OldBoard has the real chips, so the text gives their addresses and no remark. On Intel other
// chips stand in, so each text adds which chip the board lacks. CpuOnly shows that k10temp serves
// the CPU reading alone and is not borrowed for the system.
INSTANTIATE_TEST_SUITE_P(
    Machines, HwmonDescription,
    ::testing::Values(
        Described{"OldBoard",
                  {Lm78Isa(), Lm75()},
                  "LM78 at I/O 0x290, read from the kernel's lm78 driver",
                  "LM75 at 0x4C, read from the kernel's lm75 driver"},
        Described{"Intel",
                  {Nct6798(), Coretemp()},
                  "nct6798-isa-0290 SYSTIN, read from the kernel's nct6775 driver (this board "
                  "has no LM78)",
                  "coretemp-isa-0000 Package id 0, read from the kernel's coretemp driver (this "
                  "board has no LM75)"},
        Described{"CpuOnly",
                  {K10temp()},
                  "",
                  "k10temp-pci-00c3 Tctl, read from the kernel's k10temp driver (this board "
                  "has no LM75)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HwmonSourceName, IsChipAndFeatureOrTheChipsOwn) {
    FakeLibsensors fake;
    fake.chips = {Coretemp()};
    Road r(fake);
    EXPECT_EQ(r.road.Ports().SourceName(Chip::kLm75), "coretemp-isa-0000/temp1");
    EXPECT_EQ(r.road.Ports().SourceName(Chip::kLm78), "LM78") << "nothing stands behind it";
}

// The user's choice is taken as named, wildcards and all, and one that
// names nothing is N.A. with its reason: never the rule's pick instead.
TEST(HwmonUserChoice, TakesTheNamedInputAndNeverFallsBack) {
    FakeLibsensors fake;
    // Left to the rule, the system reading would be temp1, SYSTIN, so asking for temp2 shows that
    // the choice wins. Two CPU chips are present for the same reason.
    fake.chips = {Nct6798(), Coretemp(), K10temp()};
    Road chosen(fake, {.system = "nct6798-isa-0290/temp2", .cpu = "k10temp-*/temp1"});
    EXPECT_EQ(chosen.road.Ports().SourceName(Chip::kLm78), "nct6798-isa-0290/temp2");
    // The name reported is that of the input the pattern matched, not the pattern the user typed.
    EXPECT_EQ(chosen.road.Ports().SourceName(Chip::kLm75), "k10temp-pci-00c3/temp1");
    EXPECT_EQ(chosen.road.Plan().cpu.basis, Basis::kUserChoice);
    // A chosen source says which option picked it, in place of the remark about the missing LM75.
    EXPECT_EQ(chosen.road.Ports().SourceDescription(Chip::kLm75),
              "k10temp-pci-00c3 Tctl, read from the kernel's k10temp driver (chosen with "
              "--cpu-sensor)");

    // Two different mistakes: the first is a well-formed name whose chip matches but has no temp9,
    // the second has no slash and so is no sensor name. Each gets its own message, and neither
    // pick is filled although usable inputs are present.
    Road missing(fake, {.system = "nct6798-*/temp9", .cpu = "coretemp"});
    EXPECT_FALSE(missing.road.Plan().system.input);
    EXPECT_FALSE(missing.road.Plan().cpu.input);
    const std::string system = missing.road.Ports().NoAnswerReason(Chip::kLm78);
    EXPECT_NE(system.find("--sys-sensor=nct6798-*/temp9 names no temperature input"),
              std::string::npos)
        << system;
    const std::string cpu = missing.road.Ports().NoAnswerReason(Chip::kLm75);
    EXPECT_NE(cpu.find("--cpu-sensor=coretemp is not a sensor name"), std::string::npos) << cpu;
}

// A named input that fails is taken all the same; its failure is the reason.
TEST(HwmonUserChoice, ThatDoesNotReadIsItsOwnNoAnswer) {
    FakeLibsensors fake;
    fake.chips = {Coretemp()};
    // temps[1] is temp2, "Core 0". temp1 still reads 52, so falling back to it would go unnoticed
    // by the user; the road must report temp2's failure instead.
    fake.chips[0].temps[1].celsius.reset();
    fake.chips[0].temps[1].error = -SENSORS_ERR_ACCESS_R;
    Road r(fake, {.cpu = "coretemp-isa-0000/temp2"});
    auto& ports = r.road.Ports();
    // The LM75's read, as the monitor starts it.
    ports.WritePortByte(0x5F04, 0x99);
    ports.WritePortByte(0x5F03, 0x00);
    // Control goes last because writing it starts the transfer with the address and command
    // already set. Here 0x4C is the start bit plus the word-data protocol; that the LM75 also sits
    // at 0x4C is chance. Its address is in the 0x99 above: 0x4C shifted left is 0x98, plus 1 for a
    // read.
    ports.WritePortByte(0x5F02, 0x4C);
    EXPECT_EQ(ports.ReadPortByte(0x5F00) & 0x04, 0x04) << "no acknowledge";
    EXPECT_EQ(ports.NoAnswerReason(Chip::kLm75),
              "coretemp-isa-0000/temp2 gave no reading on this poll: the driver gave no value "
              "(e.g. ENODATA). The reading comes back at the first poll it reads again.");
}

TEST(HwmonList, ListsEveryInputAndMarksThePicks) {
    FakeLibsensors fake;
    fake.chips = {Nct6798(), Coretemp()};
    // Added to the first chip, so its line must come out among that chip's inputs, ahead of
    // coretemp's.
    fake.chips[0].temps.push_back(
        {.feature = "temp3", .label = "AUXTIN0", .error = -SENSORS_ERR_IO});
    Road r(fake);
    // The whole text is compared, so spacing, the single decimal, the order of the lines and the
    // marks are all fixed here. An input that fails keeps its line, with the reason where the
    // temperature would be.
    EXPECT_EQ(kelvane::hw::hwmon::ListSensors(r.road.Inputs(), r.road.Plan()),
              "nct6798-isa-0290/temp1  SYSTIN  34.0 °C  <- the system reading: the Super-I/O's "
              "SYSTIN\n"
              "nct6798-isa-0290/temp2  CPUTIN  41.0 °C\n"
              "nct6798-isa-0290/temp3  AUXTIN0  no reading: the driver reported an I/O error "
              "(EIO)\n"
              "coretemp-isa-0000/temp1  Package id 0  52.0 °C  <- the CPU reading: coretemp's "
              "package (lowest id)\n"
              "coretemp-isa-0000/temp2  Core 0  49.0 °C\n");
}

TEST(HwmonList, SaysWhyAReadingHasNone) {
    FakeLibsensors fake;
    fake.chips = {Coretemp()};
    Road r(fake);
    const std::string list = kelvane::hw::hwmon::ListSensors(r.road.Inputs(), r.road.Plan());
    EXPECT_NE(list.find("The system reading: N.A. No LM78 driver"), std::string::npos) << list;
    // npos is wanted here: the CPU reading has a pick, so the list must not call it N.A.
    EXPECT_EQ(list.find("The CPU reading: N.A."), std::string::npos) << list;
}

TEST(HwmonSensorName, SplitsAtTheLastSlash) {
    std::string chip, feature;
    EXPECT_TRUE(kelvane::hw::hwmon::SplitSensorName("k10temp-*/temp1", chip, feature));
    EXPECT_EQ(chip, "k10temp-*");
    EXPECT_EQ(feature, "temp1");
    // A name needs something on both sides of the slash. The outputs are not checked after a
    // refusal, so callers should not count on them.
    for (const char* bad : {"coretemp", "/temp1", "coretemp-isa-0000/", ""}) {
        EXPECT_FALSE(kelvane::hw::hwmon::SplitSensorName(bad, chip, feature)) << bad;
    }
}

// A failed read is no answer for that poll only; a chip that vanished is
// looked for again, by name, no sooner than a minute later, and its
// reading is back once it is there again.
class HwmonVanish : public ::testing::Test {
protected:
    // One complete LM75 read through the ports, as the monitor would do it: the whole degrees, or
    // nothing when the chip does not answer.
    std::optional<double> ReadCpu() {
        auto& ports = road->road.Ports();
        ports.WritePortByte(0x5F00, ports.ReadPortByte(0x5F00));  // the last one's bits go
        ports.WritePortByte(0x5F04, 0x99);
        ports.WritePortByte(0x5F03, 0x00);
        ports.WritePortByte(0x5F02, 0x4C);
        if (ports.ReadPortByte(0x5F00) & 0x04) return std::nullopt;
        // The byte is two's complement, so the cast turns 0xFF into -1 rather than 255. The half
        // degree sits in the second data byte and is not read here.
        return static_cast<std::int8_t>(ports.ReadPortByte(0x5F05));
    }

    // The order of these members matters. The clock's function reads now, and the road uses both
    // the clock and the fake, so the road is declared last and destroyed first. Time moves only
    // when a test adds to now, so a minute costs no waiting.
    kelvane::base::SteadyTime now{};
    kelvane::base::ScopedSteadyClock clock{[this] { return now; }};
    FakeLibsensors fake;
    // Optional so that a test can fill fake.chips before emplace() builds the road and scans them.
    std::optional<Road> road;
};

TEST_F(HwmonVanish, AFailedReadIsThatPollsOnly) {
    fake.chips = {Coretemp()};
    road.emplace(fake);
    EXPECT_EQ(ReadCpu(), 52);
    fake.chips[0].temps[0].celsius.reset();
    fake.chips[0].temps[0].error = -SENSORS_ERR_IO;
    EXPECT_EQ(ReadCpu(), std::nullopt);
    EXPECT_NE(road->road.Ports().NoAnswerReason(Chip::kLm75).find("I/O error (EIO)"),
              std::string::npos);
    // The error code is still set; the test relies on the fake returning a value whenever there is
    // one.
    fake.chips[0].temps[0].celsius = 53;
    EXPECT_EQ(ReadCpu(), 53);
    EXPECT_EQ(road->road.Ports().NoAnswerReason(Chip::kLm75), "");
    // The single start is the one made by the constructor.
    EXPECT_EQ(fake.inits.size(), 1u) << "no new look for a chip that is still there";
}

TEST_F(HwmonVanish, AGoneChipIsLookedForAtMostOnceAMinute) {
    fake.chips = {Coretemp()};
    road.emplace(fake);
    // Unlike an error code on one input, this takes the whole chip away, which is what makes the
    // road look for it again.
    fake.chips[0].gone = true;
    EXPECT_EQ(ReadCpu(), std::nullopt);
    const std::string reason = road->road.Ports().NoAnswerReason(Chip::kLm75);
    EXPECT_NE(reason.find("is gone"), std::string::npos) << reason;
    // Taken after the failed read that noticed the loss, so any further attempt in the loop would
    // raise the count.
    const int reads = fake.valueReads;
    // Polls at 3, 6 and so on up to 57 seconds: nineteen reads, all inside the minute.
    for (int second = 3; second < 60; second += 3) {
        now += std::chrono::seconds(3);
        EXPECT_EQ(ReadCpu(), std::nullopt);
    }
    EXPECT_EQ(fake.inits.size(), 1u) << "no look within the minute";
    EXPECT_EQ(fake.valueReads, reads) << "nor a read";

    // The driver is back (with another hwmon number, as after a reload).
    fake.chips[0].gone = false;
    // 57 + 3 makes exactly 60, so the limit is inclusive: a new look is due at 60 seconds, not
    // after it. That look finds the chip, and the same poll already returns its 52.
    now += std::chrono::seconds(3);  // 60 s since it went
    EXPECT_EQ(ReadCpu(), 52);
    EXPECT_EQ(fake.inits.size(), 2u);

    // Gone again, and still gone at the next look: one look a minute.
    fake.chips[0].gone = true;
    EXPECT_EQ(ReadCpu(), std::nullopt);
    // At 120 seconds the next look is due. It finds nothing, but it still counts as a start and
    // begins a new minute.
    now += std::chrono::seconds(60);
    EXPECT_EQ(ReadCpu(), std::nullopt);
    EXPECT_EQ(fake.inits.size(), 3u);
    // At 150 seconds only 30 have passed since the look that failed, so the count must stay at
    // three. Timing from the first loss instead would bring a new look on every poll.
    now += std::chrono::seconds(30);
    EXPECT_EQ(ReadCpu(), std::nullopt);
    EXPECT_EQ(fake.inits.size(), 3u);
}

}  // namespace
