// SPDX-License-Identifier: MIT
// Which host sensors kelvane-sim's chips follow at start, and the board it
// starts from when there is nothing to follow.

#include "sim/panel/default_board.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/panel/board_panel.h"
#include "testing/fake_host_sensors.h"
#include "testing/monitor_session.h"

namespace {

using kelvane::sim::board::SimulatedBoard;
using kelvane::sim::panel::BoardPanel;
using kelvane::sim::panel::ChooseDefaultSources;
using kelvane::sim::panel::DefaultSources;
using kelvane::sim::panel::HostSensor;
using kelvane::sim::panel::SimChip;
using kelvane::testing::FakeHostSensors;
using kelvane::testing::MonitorSession;

// Choices here are indices into a sensor list, so the order in which a case lists or adds its
// sensors is part of what it expects; an empty optional, kManual, means that the chip follows
// nothing. Two parameterised suites feed sensor names and readings to the chooser and to the
// plausibility rule, with no board involved. One test runs the monitor on the default board. A
// fixture then joins board, fake sensors and panel, to see a choice arrive as the chips'
// temperatures.
constexpr std::optional<std::size_t> kManual;

struct ChoiceCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure;
    // without it the struct would be printed as raw bytes.
    friend void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }
    std::vector<HostSensor> sensors;
    // In the table the number after the sensors is the LM75's, the last one the LM78's.
    // IntelLaptop's 2 and 0 put the LM75 on "Package id 0" and the LM78 on "temp1".
    std::optional<std::size_t> lm75;
    std::optional<std::size_t> lm78;
};

class DefaultChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DefaultChoice, PicksTheFittingSensorForEachChip) {
    const DefaultSources chosen = ChooseDefaultSources(GetParam().sensors);
    EXPECT_EQ(chosen.lm75, GetParam().lm75);
    EXPECT_EQ(chosen.lm78, GetParam().lm78);
}

// The cases fix a ranking, not single names. For the LM75 a package or Tdie input wins from any
// place in the list, and a core or Tctl serves when there is none. A CPU input left over does not
// go to the LM78: with two cores, the second stays unused. A drive serves the LM78 alone, and only
// without a thermal zone.
INSTANTIATE_TEST_SUITE_P(
    Machines, DefaultChoice,
    ::testing::Values(
        ChoiceCase{"IntelLaptop",
                   {{"acpitz-acpi-0", "temp1"},
                    {"coretemp-isa-0000", "Core 0"},
                    {"coretemp-isa-0000", "Package id 0"},
                    {"coretemp-isa-0000", "Core 1"}},
                   2,
                   0},
        ChoiceCase{"RyzenWithTctlOnly", {{"k10temp-pci-00c3", "Tctl"}}, 0, kManual},
        ChoiceCase{"NoSensorsAtAll", {}, kManual, kManual},
        ChoiceCase{"TdieBeforeTctl",
                   {{"k10temp-pci-00c3", "Tctl"}, {"k10temp-pci-00c3", "Tdie"}},
                   1,
                   kManual},
        ChoiceCase{"CoreWhenThereIsNoPackage",
                   {{"coretemp-isa-0000", "Core 0"}, {"coretemp-isa-0000", "Core 1"}},
                   0,
                   kManual},
        ChoiceCase{"BoardInputOfASuperIoChip",
                   {{"acpitz-acpi-0", "temp1"},
                    {"nct6775-isa-0290", "AUXTIN0"},
                    {"nct6775-isa-0290", "SYSTIN"},
                    {"nct6775-isa-0290", "CPUTIN"},
                    {"zenpower-pci-00c3", "Tdie"}},
                   4,
                   2},
        ChoiceCase{"SuperIoCpuInputWithoutACpuDriver",
                   {{"it8686-isa-0a40", "temp1"}, {"it8686-isa-0a40", "CPU Temperature"}},
                   1,
                   0},
        ChoiceCase{"DriveOnlyWhenNothingElse",
                   {{"nvme-pci-0100", "Composite"}, {"coretemp-isa-0000", "Package id 0"}},
                   1,
                   0},
        ChoiceCase{"DriveLosesToAThermalZone",
                   {{"nvme-pci-0100", "Composite"}, {"acpitz-acpi-0", "temp1"}},
                   kManual,
                   1},
        ChoiceCase{"ArmBoardCpuZone",
                   {{"cpu_thermal-virtual-0", "temp1"}, {"rp1_adc-isa-0000", "temp1"}},
                   0,
                   1},
        ChoiceCase{"FirstOfEqualsWins",
                   {{"acpitz-acpi-0", "temp1"}, {"acpitz-acpi-0", "temp2"}},
                   kManual,
                   0}),
    [](const auto& info) { return info.param.name; });

TEST(DefaultChoice, SkipsSensorsThatCannotBeUsedNow) {
    const std::vector<HostSensor> sensors{{"coretemp-isa-0000", "Package id 0"},
                                          {"coretemp-isa-0000", "Core 0"},
                                          {"nct6775-isa-0290", "SYSTIN"},
                                          {"acpitz-acpi-0", "temp1"}};
    // The predicate gets the index and admits 1 and 3, which shuts out the package input and
    // SYSTIN, the better names. The result still counts in the full list, not in a filtered one.
    const auto chosen = ChooseDefaultSources(sensors, [](std::size_t i) { return i % 2 == 1; });
    // DefaultSources holds the LM78's choice first and the LM75's second, the reverse of
    // ChoiceCase.
    EXPECT_EQ(chosen, (DefaultSources{3, 1}));
}

struct ReadingCase {
    const char* name;
    friend void PrintTo(const ReadingCase& c, std::ostream* out) { *out << c.name; }
    // Empty when the sensor gave no reading at all, which is a different case from a reading of 0.
    std::optional<double> celsius;
    bool plausible;
};

class Plausible : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(Plausible, RulesOutWhatADisconnectedInputReads) {
    EXPECT_EQ(kelvane::sim::panel::PlausibleReading(GetParam().celsius), GetParam().plausible);
}

// The two ends of a signed byte, -128 and 127, are refused, while 96 has to pass: a tighter upper
// bound would drop a CPU that is truly hot.
INSTANTIATE_TEST_SUITE_P(Readings, Plausible,
                         ::testing::Values(ReadingCase{"NoValue", std::nullopt, false},
                                           ReadingCase{"Zero", 0, false},
                                           ReadingCase{"MinusOneTwentyEight", -128, false},
                                           ReadingCase{"OneTwentySeven", 127, false},
                                           ReadingCase{"RoomTemperature", 27.8, true},
                                           ReadingCase{"HotCpu", 96, true}),
                         [](const auto& info) { return info.param.name; });

// The monitor on the default board, with nothing followed, from a board
// that had everything off and hot before: both chips found, both read, and
// no warning at the monitor's default limits with its alarm on.
TEST(DefaultBoard, MonitorFindsAndReadsBothChipsAndStaysQuiet) {
    SimulatedBoard board;
    board.SetSleeps(false);
    board.SetHostPresent(false);
    board.SetLm78IsaPresent(false);
    board.SetLm78SmbusPresent(false);
    board.SetLm75Present(false);
    board.SetLm78Temperature(90);
    board.SetLm75Temperature(90);

    // Comes after the settings above, which it has to undo, and before Open, where the monitor
    // looks for the chips.
    kelvane::sim::panel::SetUpDefaultBoard(board);
    MonitorSession harness{board};
    harness.Open();

    // Found over ISA at start, read over the SMBus from then on.
    EXPECT_EQ(harness.Check(IDC_LM78_SMB), BST_CHECKED);
    EXPECT_EQ(harness.Check(IDC_LM75_SMB), BST_CHECKED);
    EXPECT_EQ(harness.Check(IDC_ALARM), BST_CHECKED);
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        harness.Tick();
        // Above 0 C: the monitor takes an LM78 at 0 for a missing chip.
        EXPECT_GT(std::atoi(harness.ControlText(IDC_SYS_TEMP)), 0);
        // atoi gives 0 for text that does not begin with a number, so a field showing "N.A." fails
        // here too.
        EXPECT_GT(std::atoi(harness.ControlText(IDC_CPU_TEMP)), 0);
    }
    EXPECT_EQ(harness.beeps, 0);
    EXPECT_TRUE(harness.boxes.empty());
}

class FollowDefaults : public ::testing::Test {
protected:
    // The members are complete before this body runs, so board can be used although it is declared
    // below.
    FollowDefaults() { kelvane::sim::panel::SetUpDefaultBoard(board); }
    SimulatedBoard board;
    FakeHostSensors sensors;
};

// On its name the package input would win, but it reads 0, which the plausibility rule refuses, so
// the core gets the LM75.
TEST_F(FollowDefaults, PanelFollowsTheChosenSensorsThatReadPlausibly) {
    sensors.Add("coretemp-isa-0000", "Package id 0", 0);  // a dead input
    const std::size_t core = sensors.Add("coretemp-isa-0000", "Core 0", 51.0);
    const std::size_t zone = sensors.Add("acpitz-acpi-0", "temp1", 38.5);
    // The last argument is the search for the monitor window; it finds none, as no monitor runs in
    // this test.
    BoardPanel panel(board, sensors, [] { return nullptr; });

    const DefaultSources chosen = kelvane::sim::panel::FollowDefaultSources(panel, sensors);

    EXPECT_EQ(chosen, (DefaultSources{zone, core}));
    EXPECT_EQ(panel.Source(SimChip::kLm75), core);
    EXPECT_EQ(panel.Source(SimChip::kLm78), zone);
    EXPECT_EQ(panel.controls().lm75.source->currentText(), "coretemp-isa-0000: Core 0");
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), 51.0);
    // The LM78 holds whole degrees, so the zone's 38.5 arrives as 38, while the LM75 above keeps
    // its fraction.
    EXPECT_DOUBLE_EQ(board.Lm78Temperature(), 38);
}

TEST_F(FollowDefaults, NoHostSensorsLeavesTheManualTemperatures) {
    BoardPanel panel(board, sensors, [] { return nullptr; });
    EXPECT_EQ(kelvane::sim::panel::FollowDefaultSources(panel, sensors), DefaultSources{});
    EXPECT_EQ(panel.Source(SimChip::kLm75), std::nullopt);
    EXPECT_EQ(panel.controls().lm78.source->currentText(), "Manual");
    // With nothing followed, the spin box is how the temperature is set, so it must stay open to
    // input.
    EXPECT_TRUE(panel.controls().lm75.spin->isEnabled());
    // Both values were set by the fixture's constructor; following nothing must not overwrite
    // them.
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), kelvane::sim::panel::kDefaultLm75Celsius);
    EXPECT_DOUBLE_EQ(board.Lm78Temperature(), kelvane::sim::panel::kDefaultLm78Celsius);
}

}  // namespace
