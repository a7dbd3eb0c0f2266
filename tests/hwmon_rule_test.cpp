// SPDX-License-Identifier: MIT
// The rule that picks each reading's hwmon input, over a table of machines
// as their drivers list them: the old board's own drivers, each family of
// stand-ins, ties, inputs that fail or read nonsense, and machines with
// nothing to pick. A pick must not depend on the order of the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "hw/hwmon/source_rule.h"

namespace {

using kelvane::hw::hwmon::Basis;
using kelvane::hw::hwmon::Bus;
using kelvane::hw::hwmon::Pick;
using kelvane::hw::hwmon::TemperatureInput;
using kelvane::hw::hwmon::TemperatureInputs;
using kelvane::io::Chip;

// One input: chip name (its prefix is the part before the first '-'),
// feature, label, reading (nullopt: a failed read).
TemperatureInput In(std::string chip, std::string feature, std::string label,
                    std::optional<double> celsius) {
    TemperatureInput input;
    // The prefix is cut out before chip is moved from below, since the move may leave that string
    // empty. "lm78-isa-0290" gives "lm78"; a name without a dash would be taken whole, as find
    // returns npos.
    input.prefix = chip.substr(0, chip.find('-'));
    input.driver = input.prefix;
    input.chip = std::move(chip);
    input.feature = std::move(feature);
    // An input without a label goes by its feature name, so "temp1" with "" is labelled "temp1".
    // This reads input.feature, so it has to come after the move into that field.
    input.label = label.empty() ? input.feature : std::move(label);
    input.celsius = celsius;
    // The failure text goes with a missing value only. A reading that is merely implausible, such
    // as 200, has a number and no failure text.
    if (!celsius) input.readFailure = "the driver reported an I/O error (EIO)";
    return input;
}

// Builds on In() with the feature fixed to temp1 and no label, then fills in bus, address and
// adapter. In() leaves those three at their defaults, even for a chip whose name says i2c, so a
// case that turns on where the chip sits has to use this helper.
TemperatureInput I2c(std::string chip, int address, std::string adapter,
                     std::optional<double> celsius) {
    TemperatureInput input = In(std::move(chip), "temp1", "", celsius);
    input.bus = Bus::kI2c;
    input.address = address;
    input.adapter = std::move(adapter);
    return input;
}

// Takes its input by value and hands it back changed, so it can wrap In() inside the table. In
// It87CpuTypeBeforeCputin the it8728's temp3 has no label of its own, and type 6 alone marks it as
// the CPU input.
TemperatureInput Typed(TemperatureInput input, int type) {
    input.sensorType = type;
    return input;
}

// This adapter and address 0x4C go together where an LM75 counts as the board's own.
// Lm75ElsewhereIsNoLm75OfOurs changes one at a time, 0x4C on an I801 adapter and 0x48 on this one,
// and expects neither to be taken. The string is defined ahead of kMachines because
// namespace-scope objects are initialised in order of definition, and the table copies it.
const std::string kPiix4 = "SMBus PIIX4 adapter at 5f00";

// What the rule should take: "chip/feature" and why, or the miss.
struct Expect {
    std::string name;  // empty: nothing taken
    Basis basis = Basis::kOwnDriver;
    // Compared only when the name is empty. The table expects kNoInputs for an empty list,
    // kNoCandidate where inputs exist but none fits the role, and kNoneReads where a fitting input
    // fails or is out of range.
    Pick::Miss miss = Pick::Miss::kNone;
};
Expect Takes(std::string name, Basis basis) { return {std::move(name), basis}; }
Expect Misses(Pick::Miss miss) { return {"", Basis::kOwnDriver, miss}; }

struct Machine {
    const char* name;
    TemperatureInputs inputs;
    Expect system;
    Expect cpu;
    // GoogleTest finds this friend by argument-dependent lookup and prints the machine's name in
    // failure messages instead of the raw bytes of the struct.
    friend void PrintTo(const Machine& m, std::ostream* out) { *out << m.name; }
};

void ExpectPick(const TemperatureInputs& inputs, Chip chip, const Expect& expect) {
    const Pick pick = kelvane::hw::hwmon::PickSource(inputs, chip);
    const char* reading = chip == Chip::kLm78 ? "system" : "CPU";
    if (expect.name.empty()) {
        // The streamed text is evaluated only when the check fails, that is when pick.taken holds
        // a value, so the dereference is valid there.
        EXPECT_FALSE(pick.taken) << reading << " took " << inputs[pick.taken->input].Name();
        EXPECT_EQ(pick.miss, expect.miss) << reading;
        return;
    }
    // Stops this helper before the dereferences below when nothing was taken. It returns from
    // ExpectPick alone, so the caller goes on with its remaining orders and roles.
    ASSERT_TRUE(pick.taken) << reading << " took nothing";
    // The name is compared and not the index, because the same input has another index once the
    // list is reversed or rotated.
    EXPECT_EQ(inputs[pick.taken->input].Name(), expect.name) << reading;
    EXPECT_EQ(pick.taken->basis, expect.basis) << reading;
}

class SourceRule : public ::testing::TestWithParam<Machine> {};

TEST_P(SourceRule, TakesWhatTheRuleSaysInAnyListOrder) {
    const Machine& m = GetParam();
    ExpectPick(m.inputs, Chip::kLm78, m.system);
    ExpectPick(m.inputs, Chip::kLm75, m.cpu);
    // libsensors lists the chips in /sys/class/hwmon's directory order.
    TemperatureInputs reversed(m.inputs.rbegin(), m.inputs.rend());
    ExpectPick(reversed, Chip::kLm78, m.system);
    ExpectPick(reversed, Chip::kLm75, m.cpu);
    TemperatureInputs rotated = m.inputs;
    // Rotating by one moves the first input to the end, A B C D to B C D A, an order the reversal
    // doesn't give once there are three inputs or more. The guard is for NoHwmonAtAll: begin() + 1
    // is not valid on an empty vector.
    if (!rotated.empty()) std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
    ExpectPick(rotated, Chip::kLm78, m.system);
    ExpectPick(rotated, Chip::kLm75, m.cpu);
}

// The values make a wrong tie-break show. Of cores at 40, 55, 48 and 52 the one at 55 wins, but of
// two Tdie inputs at 70 and 50 the cooler wins, because its chip name ends in 00c3 and sorts
// before 00cb. The plausible range includes its ends: 150 and -40 are taken, while 150.5, 151,
// -40.5 and -55 are passed over. "Keyboard" is no board label though it contains "board"; "M/B
// Temp" is one.
const Machine kMachines[] = {
    {"OldBoardOwnDrivers",
     {In("lm78-isa-0290", "temp1", "", 31), In("lm78-isa-0290", "temp2", "", 60),
      I2c("lm75-i2c-0-4c", 0x4C, kPiix4, 44.5), In("acpitz-acpi-0", "temp1", "", 30)},
     Takes("lm78-isa-0290/temp1", Basis::kOwnDriver),
     Takes("lm75-i2c-0-4c/temp1", Basis::kOwnDriver)},
    {"Lm78OnTheSmbusAndLm79",
     {In("lm79-i2c-0-2e", "temp1", "", 33), In("lm78-i2c-0-2d", "temp1", "", 32)},
     Takes("lm78-i2c-0-2d/temp1", Basis::kOwnDriver),
     Misses(Pick::Miss::kNoCandidate)},
    {"Lm75DriversOtherPartsAreItsToo",
     {[] {
         TemperatureInput tmp75 = I2c("tmp75-i2c-0-4c", 0x4C, kPiix4, 39);
         // I2c() has set the driver to "tmp75", so it is replaced here. Prefix and driver now
         // differ, and the case expects the driver's name to decide.
         tmp75.driver = "lm75";
         return tmp75;
     }()},
     Misses(Pick::Miss::kNoCandidate),
     Takes("tmp75-i2c-0-4c/temp1", Basis::kOwnDriver)},
    {"Lm75ElsewhereIsNoLm75OfOurs",
     {I2c("lm75-i2c-3-4c", 0x4C, "SMBus I801 adapter at efa0", 40),
      I2c("lm75-i2c-0-48", 0x48, kPiix4, 41)},
     Misses(Pick::Miss::kNoCandidate),
     Misses(Pick::Miss::kNoCandidate)},
    {"Lm75ThatFailsGivesWayToTheStandIn",
     {I2c("lm75-i2c-0-4c", 0x4C, kPiix4, std::nullopt),
      In("coretemp-isa-0000", "temp1", "Package id 0", 50)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("coretemp-isa-0000/temp1", Basis::kCoretempPackage)},
    {"IntelNct6798Coretemp",
     {In("nct6798-isa-0290", "temp1", "SYSTIN", 34), In("nct6798-isa-0290", "temp2", "CPUTIN", 41),
      In("nct6798-isa-0290", "temp7", "PECI Agent 0", 47),
      In("coretemp-isa-0000", "temp2", "Core 0", 52),
      In("coretemp-isa-0000", "temp1", "Package id 0", 55), In("acpitz-acpi-0", "temp1", "", 27.8)},
     Takes("nct6798-isa-0290/temp1", Basis::kSystin),
     Takes("coretemp-isa-0000/temp1", Basis::kCoretempPackage)},
    {"CoretempLowestPackageBeforeChipName",
     {In("coretemp-isa-0000", "temp1", "Package id 1", 60),
      In("coretemp-isa-0001", "temp1", "Package id 0", 45)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("coretemp-isa-0001/temp1", Basis::kCoretempPackage)},
    {"CoretempHottestCoreWithoutPackage",
     {In("coretemp-isa-0000", "temp2", "Core 0", 40),
      In("coretemp-isa-0000", "temp3", "Core 1", 55),
      In("coretemp-isa-0000", "temp4", "Core 2", 48),
      In("coretemp-isa-0000", "temp5", "Core 3", 52)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("coretemp-isa-0000/temp3", Basis::kCoretempCore)},
    {"CoretempPackageFailingFallsToItsCores",
     {In("coretemp-isa-0000", "temp1", "Package id 0", std::nullopt),
      In("coretemp-isa-0000", "temp2", "Core 0", 40),
      In("coretemp-isa-0000", "temp3", "Core 1", 42)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("coretemp-isa-0000/temp3", Basis::kCoretempCore)},
    {"AmdIt8688K10temp",
     {Typed(In("it8688-isa-0a40", "temp1", "", 35), 4),
      Typed(In("it8688-isa-0a40", "temp2", "", 44), 6), In("k10temp-pci-00c3", "temp1", "Tctl", 61),
      In("k10temp-pci-00c3", "temp2", "Tdie", 51)},
     Takes("it8688-isa-0a40/temp1", Basis::kIt87Temp1),
     Takes("k10temp-pci-00c3/temp2", Basis::kAmdTdie)},
    {"K10tempTctlOnly",
     {In("k10temp-pci-00c3", "temp1", "Tctl", 48)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("k10temp-pci-00c3/temp1", Basis::kAmdTctl)},
    {"ZenpowerTdie",
     {In("zenpower-pci-00c3", "temp1", "Tdie", 49), In("zenpower-pci-00c3", "temp2", "Tctl", 59)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("zenpower-pci-00c3/temp1", Basis::kAmdTdie)},
    {"TwoTdieTieByChipName",
     {In("k10temp-pci-00cb", "temp2", "Tdie", 70), In("k10temp-pci-00c3", "temp2", "Tdie", 50)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("k10temp-pci-00c3/temp2", Basis::kAmdTdie)},
    {"TieOnOneChipByFeature",
     {In("nct6798-isa-0290", "temp3", "SYSTIN", 30), In("nct6798-isa-0290", "temp1", "SYSTIN", 31)},
     Takes("nct6798-isa-0290/temp1", Basis::kSystin),
     Misses(Pick::Miss::kNoCandidate)},
    {"ArmThermalZone",
     {In("cpu_thermal-virtual-0", "temp1", "", 47.2)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("cpu_thermal-virtual-0/temp1", Basis::kCpuThermalZone)},
    {"ThinkpadWithCoretemp",
     {In("thinkpad-isa-0000", "temp1", "CPU", 50), In("thinkpad-isa-0000", "temp2", "GPU", 45),
      In("coretemp-isa-0000", "temp1", "Package id 0", 52), In("acpitz-acpi-0", "temp1", "", 48)},
     Takes("acpitz-acpi-0/temp1", Basis::kAcpiZone),
     Takes("coretemp-isa-0000/temp1", Basis::kCoretempPackage)},
    {"ThinkpadAlone",
     {In("thinkpad-isa-0000", "temp1", "CPU", 50)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("thinkpad-isa-0000/temp1", Basis::kEcCpu)},
    {"DellSmm",
     {In("dell_smm-isa-0000", "temp1", "CPU", 55), In("dell_smm-isa-0000", "temp2", "Ambient", 38),
      In("dell_smm-isa-0000", "temp3", "SODIMM", 41)},
     Takes("dell_smm-isa-0000/temp2", Basis::kDellAmbient),
     Takes("dell_smm-isa-0000/temp1", Basis::kEcCpu)},
    {"AsusEc",
     {In("asusec-isa-0000", "temp1", "Chipset", 50), In("asusec-isa-0000", "temp2", "CPU", 45),
      In("asusec-isa-0000", "temp3", "Motherboard", 33)},
     Takes("asusec-isa-0000/temp3", Basis::kAsusecMotherboard),
     Takes("asusec-isa-0000/temp2", Basis::kEcCpu)},
    {"SuperIoCpuLabelsInTheirOrder",
     {In("nct6775-isa-0290", "temp2", "CPUTIN", 40),
      In("nct6775-isa-0290", "temp3", "AMD SB-TSI", 41),
      In("nct6775-isa-0290", "temp4", "TSI0_TEMP", 42)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("nct6775-isa-0290/temp4", Basis::kTsi0)},
    {"It87CpuTypeBeforeCputin",
     {In("w83627dhg-isa-0290", "temp2", "CPUTIN", 40),
      Typed(In("it8728-isa-0a30", "temp3", "", 45), 6)},
     Misses(Pick::Miss::kNoCandidate),
     Takes("it8728-isa-0a30/temp3", Basis::kIt87CpuType)},
    {"BoardLabelsAsWords",
     {In("f71882fg-isa-0a00", "temp2", "Keyboard", 30),
      In("f71882fg-isa-0a00", "temp3", "M/B Temp", 31)},
     Takes("f71882fg-isa-0a00/temp3", Basis::kBoardLabel),
     Misses(Pick::Miss::kNoCandidate)},
    {"OnlyAnAcpiZone",
     {In("acpitz-acpi-0", "temp1", "", 27.8), In("acpitz-acpi-0", "temp2", "", 29)},
     Takes("acpitz-acpi-0/temp1", Basis::kAcpiZone),
     Misses(Pick::Miss::kNoCandidate)},
    {"NoHwmonAtAll", {}, Misses(Pick::Miss::kNoInputs), Misses(Pick::Miss::kNoInputs)},
    {"ImplausibleGivesWayToTheNextRow",
     {In("nct6798-isa-0290", "temp1", "SYSTIN", -55), In("acpitz-acpi-0", "temp1", "", 150.5),
      In("nct6798-isa-0290", "temp3", "System", 150), In("k10temp-pci-00c3", "temp2", "Tdie", 151),
      In("k10temp-pci-00c3", "temp1", "Tctl", -40)},
     Takes("nct6798-isa-0290/temp3", Basis::kBoardLabel),
     Takes("k10temp-pci-00c3/temp1", Basis::kAmdTctl)},
    {"NothingReadsPlausibly",
     {In("nct6798-isa-0290", "temp1", "SYSTIN", -40.5),
      In("coretemp-isa-0000", "temp1", "Package id 0", std::nullopt)},
     Misses(Pick::Miss::kNoneReads),
     Misses(Pick::Miss::kNoneReads)},
};

// The machine's name becomes the last part of the test's name, so each entry needs a unique one
// made of letters, digits and underscores; GoogleTest refuses others when it registers the tests.
INSTANTIATE_TEST_SUITE_P(Machines, SourceRule, ::testing::ValuesIn(kMachines),
                         [](const auto& info) { return std::string(info.param.name); });

// The best candidate passed over is what the reason names.
TEST(SourceRuleMiss, NamesTheBestCandidatePassedOver) {
    // Neither input can be taken: 200 is above the range and the SYSTIN read failed. SYSTIN is
    // listed second, yet it is the one expected in passedOver, as it ranks ahead of an ACPI zone.
    const TemperatureInputs inputs{In("acpitz-acpi-0", "temp1", "", 200),
                                   In("nct6798-isa-0290", "temp1", "SYSTIN", std::nullopt)};
    const Pick pick = kelvane::hw::hwmon::PickSource(inputs, Chip::kLm78);
    ASSERT_TRUE(pick.passedOver);
    EXPECT_EQ(inputs[pick.passedOver->input].Name(), "nct6798-isa-0290/temp1");
}

// An ACPI zone is a stand-in for the board only, never for the CPU,
// whatever else is missing; and a CPU input never stands for the board.
TEST(SourceRuleRoles, KeepTheirOwnSides) {
    const TemperatureInputs inputs{In("acpitz-acpi-0", "temp1", "", 40),
                                   In("coretemp-isa-0000", "temp1", "Package id 0", 50)};
    // Candidates() is asked here and not PickSource(), because a zone ranked behind coretemp would
    // not show in the pick.
    for (const auto& c : kelvane::hw::hwmon::Candidates(inputs, Chip::kLm75)) {
        EXPECT_NE(inputs[c.input].prefix, "acpitz");
    }
    for (const auto& c : kelvane::hw::hwmon::Candidates(inputs, Chip::kLm78)) {
        EXPECT_NE(inputs[c.input].prefix, "coretemp");
    }
}

}  // namespace
