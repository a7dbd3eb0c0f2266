// SPDX-License-Identifier: MIT
// The hwmon road on the real libsensors, against made-up /sys/class/hwmon
// trees laid out as the drivers lay them out, each in a mount namespace of
// its own (root only; skipped, saying so, where none can be made): the old
// board's own drivers, today's Intel and AMD boards, two laptops, a board
// with only an ACPI zone, a machine with no hwmon; the system's sensors
// configuration, good and broken; the user's wildcards; a driver unloaded
// and loaded again while the road runs.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "hw/hwmon/hwmon_road.h"
#include "hw/hwmon/libsensors_calls.h"
#include "testing/private_sysfs.h"

namespace {

using kelvane::hw::hwmon::HwmonRoad;
using kelvane::hw::hwmon::UserSensors;
using kelvane::io::Chip;
using kelvane::testing::PrivateRun;
using kelvane::testing::SysfsTree;

// What a road says of itself, as one text: stderr, the list, and each
// reading's source or reason.
std::string RoadText(const UserSensors& user = {}) {
    std::ostringstream diagnostics;
    // The road writes to diagnostics while it is being built, so the text is taken after this
    // line. With nothing to report the result starts straight with "--", which the configuration
    // tests rely on.
    HwmonRoad road(kelvane::hw::hwmon::SystemLibsensors(), user, diagnostics);
    std::string text = diagnostics.str() + "--\n" +
                       kelvane::hw::hwmon::ListSensors(road.Inputs(), road.Plan()) + "--\n";
    for (const Chip chip : {Chip::kLm78, Chip::kLm75}) {
        text += std::string(chip == Chip::kLm78 ? "SYS " : "CPU ");
        // An empty description means the reading has no source; the line then carries "N.A." and
        // the reason instead.
        const std::string described = road.Ports().SourceDescription(chip);
        text += described.empty() ? "N.A. " + road.Ports().NoAnswerReason(chip) : described;
        text += "\n";
    }
    return text;
}

std::string RunRoad(const std::function<void(SysfsTree&)>& build, const UserSensors& user = {}) {
    const PrivateRun run =
        kelvane::testing::RunWithSysfs(build, [&user] { return RoadText(user); });
    if (run.skipped) {
        // SetUp() has already skipped the test where no namespace can be made. ADD_FAILURE is used
        // since the fatal macros return void and can't stand in a function that returns a string;
        // the EXPECT_TRUE below is there for the same reason.
        ADD_FAILURE() << "unreachable";
        return {};
    }
    EXPECT_TRUE(run.ok) << run.output;
    return run.output;
}

void OldBoard(SysfsTree& t) {
    // Values are in thousandths of a degree, as in hwmon's sysfs files: 31000 is listed as 31.0
    // °C. The number in the device name is the I/O address in decimal: 656 is 0x290, which gives
    // the chip name lm78-isa-0290.
    t.Platform("lm78", "lm78.656", "lm78", {{1, 31000}, {2, 45000}});
    t.I2cAdapter(0, "SMBus PIIX4 adapter at 5f00", "0000:00:07.3");
    // -500 is half a degree below zero, so the minus sign has to survive although the whole part
    // is 0.
    t.I2c(0, 0x4C, "lm75", "lm75", {{1, -500}});
}
void IntelBoard(SysfsTree& t) {
    // The chip is an nct6798 but its driver is nct6775; the list shows the first name, the source
    // text both.
    t.Platform("nct6798", "nct6775.656", "nct6775",
               {{1, 34000, "SYSTIN"}, {2, 41000, "CPUTIN"}, {7, 47000, "PECI Agent 0"}});
    t.Platform("coretemp", "coretemp.0", "coretemp",
               {{1, 52000, "Package id 0"}, {2, 49000, "Core 0"}, {3, 51000, "Core 1"}});
    t.Acpi("acpitz", "LNXTHERM:00", {{1, 27800}});
}
// The same three devices as IntelBoard, added in reverse, so that a pick resting on directory
// order would differ between the two.
void IntelBoardOtherOrder(SysfsTree& t) {
    t.Acpi("acpitz", "LNXTHERM:00", {{1, 27800}});
    t.Platform("coretemp", "coretemp.0", "coretemp",
               {{1, 52000, "Package id 0"}, {2, 49000, "Core 0"}, {3, 51000, "Core 1"}});
    t.Platform("nct6798", "nct6775.656", "nct6775",
               {{1, 34000, "SYSTIN"}, {2, 41000, "CPUTIN"}, {7, 47000, "PECI Agent 0"}});
}
void AmdBoard(SysfsTree& t) {
    // Slot 18, function 3 becomes 00c3 in the chip name: 0x18 shifted left three bits, plus 3.
    // There is no Tdie here, so the CPU reading falls to Tctl; Tccd1 isn't taken unless the user
    // names it.
    t.Pci("k10temp", "0000:00:18.3", "k10temp", {{1, 61250, "Tctl"}, {3, 55000, "Tccd1"}});
    t.Platform("it8688", "it87.2624", "it87", {{1, 35000, "", 4}, {2, 44000, "", 6}});
}

// Skipped as a whole where no namespace can be made.
class HwmonSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty tree and an empty body are enough to learn whether a namespace can be made.
        // GTEST_SKIP in SetUp() then keeps the test body from running.
        const PrivateRun probe =
            kelvane::testing::RunWithSysfs([](SysfsTree&) {}, [] { return std::string(); });
        if (probe.skipped) {
            GTEST_SKIP() << "no private mount namespace here (" << probe.skipReason
                         << "); these tests need root, as in CI";
        }
    }
};

TEST_F(HwmonSysfs, OldBoardReadsTheChipsOwnDrivers) {
    const std::string text = RunRoad(OldBoard);
    EXPECT_NE(text.find("lm78-isa-0290/temp1  temp1  31.0 °C  <- the system reading: the chip's "
                        "own driver\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("lm75-i2c-0-4c/temp1  temp1  -0.5 °C  <- the CPU reading"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("SYS LM78 at I/O 0x290, read from the kernel's lm78 driver\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("CPU LM75 at 0x4C, read from the kernel's lm75 driver\n"),
              std::string::npos)
        << text;
}

TEST_F(HwmonSysfs, IntelBoardTakesSystinAndThePackageInAnyOrder) {
    for (const auto& build : {IntelBoard, IntelBoardOtherOrder}) {
        const std::string text = RunRoad(build);
        EXPECT_NE(text.find("SYS nct6798-isa-0290 SYSTIN, read from the kernel's nct6775 driver "
                            "(this board has no LM78)\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("CPU coretemp-isa-0000 Package id 0, read from the kernel's coretemp "
                            "driver (this board has no LM75)\n"),
                  std::string::npos)
            << text;
        // The newline right after the value matters: an input that supplies no reading has no "<-"
        // note behind it.
        EXPECT_NE(text.find("acpitz-acpi-0/temp1  temp1  27.8 °C\n"), std::string::npos) << text;
    }
}

TEST_F(HwmonSysfs, AmdBoardTakesTheIt87AndTctl) {
    const std::string text = RunRoad(AmdBoard);
    EXPECT_NE(text.find("SYS it8688-isa-0a40 temp1, read from the kernel's it87 driver"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("CPU k10temp-pci-00c3 Tctl, read from the kernel's k10temp driver"),
              std::string::npos)
        << text;
}

TEST_F(HwmonSysfs, LaptopsTakeTheirEmbeddedControllers) {
    const std::string thinkpad = RunRoad([](SysfsTree& t) {
        t.Platform("thinkpad", "thinkpad_hwmon", "thinkpad_hwmon",
                   {{1, 50000, "CPU"}, {2, 45000, "GPU"}});
        t.Platform("coretemp", "coretemp.0", "coretemp", {{1, 53000, "Package id 0"}});
        t.Acpi("acpitz", "LNXTHERM:00", {{1, 48000}});
    });
    // The controller labels its inputs CPU and GPU, neither of which stands for the system, so the
    // ACPI zone does. For the CPU, the coretemp package goes ahead of the controller's own CPU
    // input.
    EXPECT_NE(thinkpad.find("SYS acpitz-acpi-0 temp1"), std::string::npos) << thinkpad;
    EXPECT_NE(thinkpad.find("CPU coretemp-isa-0000 Package id 0"), std::string::npos) << thinkpad;

    const std::string dell = RunRoad([](SysfsTree& t) {
        t.Platform("dell_smm", "dell_smm_hwmon", "dell_smm_hwmon",
                   {{1, 55000, "CPU"}, {2, 38000, "Ambient"}, {3, 41000, "SODIMM"}});
    });
    EXPECT_NE(dell.find("SYS dell_smm-isa-0000 Ambient, read from the kernel's dell_smm_hwmon "
                        "driver (this board has no LM78)"),
              std::string::npos)
        << dell;
    EXPECT_NE(dell.find("CPU dell_smm-isa-0000 CPU"), std::string::npos) << dell;
}

TEST_F(HwmonSysfs, AnAcpiZoneIsTheSystemReadingOnly) {
    const std::string text = RunRoad([](SysfsTree& t) {
        t.Acpi("acpitz", "LNXTHERM:00", {{1, 27800}});
    });
    EXPECT_NE(text.find("SYS acpitz-acpi-0 temp1"), std::string::npos) << text;
    EXPECT_NE(text.find("CPU N.A. No LM75 driver, and none of this machine's temperature inputs "
                        "stands for the CPU reading"),
              std::string::npos)
        << text;
}

TEST_F(HwmonSysfs, NoHwmonIsOneReasonForBoth) {
    const std::string text = RunRoad([](SysfsTree&) {});
    EXPECT_NE(text.find("SYS N.A. No kernel temperature driver is loaded"), std::string::npos)
        << text;
    EXPECT_NE(text.find("CPU N.A. No kernel temperature driver is loaded"), std::string::npos)
        << text;
}

TEST_F(HwmonSysfs, HonoursTheConfigurationsLabelsAndIgnores) {
    const std::string text = RunRoad([](SysfsTree& t) {
        IntelBoard(t);
        t.SensorsConfig("board.conf",
                        "chip \"nct6798-*\"\n  label temp1 \"Board\"\n  ignore temp2\n");
    });
    EXPECT_NE(text.find("nct6798-isa-0290/temp1  Board  34.0 °C"), std::string::npos) << text;
    EXPECT_EQ(text.find("nct6798-isa-0290/temp2"), std::string::npos) << text;
    // Relabelled, SYSTIN is a board label now; the rule follows the label.
    EXPECT_NE(text.find("SYS nct6798-isa-0290 Board"), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 3), "--\n") << "nothing on stderr";
}

TEST_F(HwmonSysfs, ABrokenConfigurationIsOneLineAndLeftOut) {
    const std::string text = RunRoad([](SysfsTree& t) {
        IntelBoard(t);
        t.SensorsConfig("a-good.conf", "chip \"nct6798-*\"\n  label temp1 \"Board\"\n");
        // The misspelt "lable" has to stay: it is the error, and it sits on the file's second
        // line, which is where the ":2" below comes from.
        t.SensorsConfig("b-broken.conf", "chip \"coretemp-*\"\n  lable temp1 \"x\"\n");
    });
    const std::string firstLine = text.substr(0, text.find('\n'));
    EXPECT_NE(firstLine.find("/etc/sensors.d/b-broken.conf:2"), std::string::npos) << text;
    // firstLine leaves out its newline, hence the + 1; finding the separator directly behind it
    // shows that a single line was written.
    EXPECT_EQ(text.substr(firstLine.size() + 1, 3), "--\n") << "one line";
    // a-good.conf would name this input Board. SYSTIN here shows that one broken file takes the
    // whole configuration out, valid files included.
    EXPECT_NE(text.find("nct6798-isa-0290/temp1  SYSTIN"), std::string::npos)
        << "no label of any file applies\n"
        << text;
}

TEST_F(HwmonSysfs, UserNamesWithWildcards) {
    // Left alone, the rule takes temp1 of both chips, so temp2 and temp3 can come only from the
    // user's choice.
    const std::string text =
        RunRoad(AmdBoard, {.system = "it8688-isa-*/temp2", .cpu = "k10temp-*/temp3"});
    EXPECT_NE(text.find("SYS it8688-isa-0a40 temp2, read from the kernel's it87 driver (chosen "
                        "with --sys-sensor)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("CPU k10temp-pci-00c3 Tccd1, read from the kernel's k10temp driver "
                        "(chosen with --cpu-sensor)"),
              std::string::npos)
        << text;
    // A user's name that matches nothing isn't replaced by the rule's pick: the reading stays N.A.
    // although k10temp's Tctl is there.
    const std::string missing = RunRoad(AmdBoard, {.cpu = "coretemp-*/temp1"});
    EXPECT_NE(missing.find("CPU N.A. --cpu-sensor=coretemp-*/temp1 names no temperature input"),
              std::string::npos)
        << missing;
}

// The driver goes mid-run and comes back as another hwmon device: no
// answer meanwhile, one look a minute, the reading back after the look.
TEST_F(HwmonSysfs, ADriverUnloadedAndLoadedAgainIsFoundAgain) {
    const PrivateRun run = kelvane::testing::RunWithSysfs(
        [](SysfsTree& t) {
            t.Platform("coretemp", "coretemp.0", "coretemp", {{1, 52000, "Package id 0"}});
        },
        [] {
            kelvane::base::SteadyTime now{};
            // The road gets its time from now through this clock, so the test passes a minute by
            // adding to the variable. The clock is set before the road is built and, being
            // declared first, outlives it.
            const kelvane::base::ScopedSteadyClock clock([&now] { return now; });
            std::ostringstream diagnostics;
            HwmonRoad road(kelvane::hw::hwmon::SystemLibsensors(), {}, diagnostics);
            auto& ports = road.Ports();
            const auto readCpu = [&ports] {
                // Makes one SMBus word read through the road's ports, at the PIIX4 base 0x5F00.
                // Writing the status back clears its bits before the next transfer. 0x99 is
                // address 0x4C shifted left one with the read bit set, and 0x00 picks the LM75's
                // temperature register. The 0x4C written to 0x5F02 is not the address again but
                // the start bit 0x40 plus the word protocol 0x0C, and it has to come last because
                // it starts the transfer.
                ports.WritePortByte(0x5F00, ports.ReadPortByte(0x5F00));
                ports.WritePortByte(0x5F04, 0x99);
                ports.WritePortByte(0x5F03, 0x00);
                ports.WritePortByte(0x5F02, 0x4C);
                // Bit 0x04 of the status reports a device error, here no answer. Otherwise the
                // first data byte holds the whole degrees, so 52000 comes out as "52".
                return (ports.ReadPortByte(0x5F00) & 0x04)
                           ? std::string("none")
                           : std::to_string(ports.ReadPortByte(0x5F05));
            };
            std::string seen = readCpu();
            namespace fs = std::filesystem;
            // coretemp is the one device in the tree, so it is hwmon0. Both the class entry and
            // the device directory go, as when a module is unloaded.
            fs::remove("/sys/class/hwmon/hwmon0");
            fs::remove_all("/sys/devices/platform/coretemp.0");
            seen += " " + readCpu();
            seen += " [" + ports.NoAnswerReason(Chip::kLm75) + "]";
            SysfsTree again;
            // With another chip laid down first, coretemp comes back in a different place and has
            // to be found by name. Its value changes from 52 to 60, so an old reading couldn't
            // pass for a new one.
            again.Platform("nct6798", "nct6775.656", "nct6775", {{1, 30000, "SYSTIN"}});
            again.Platform("coretemp", "coretemp.0", "coretemp", {{1, 60000, "Package id 0"}});
            // 59 seconds after the failed read the next look isn't due, so the answer is still
            // "none" though the driver is back; one second more completes the minute.
            now += std::chrono::seconds(59);
            seen += " " + readCpu();
            now += std::chrono::seconds(1);
            seen += " " + readCpu();
            return seen;
        });
    ASSERT_TRUE(run.ok) << run.output;
    // The four answers in order: before the removal, right after it with its reason, at 59 seconds
    // and at 60. The last 60 is the new temperature, not the time.
    EXPECT_EQ(run.output,
              "52 none [coretemp-isa-0000/temp1 is gone: its sysfs file is gone (was the driver "
              "unloaded?). KELVANE looks for it again once a minute.] none 60");
}

// The real program on the made-up trees: --list-sensors, and the window's
// start (offscreen, no session bus), which names each reading's source. The
// namespace needs root, and the window runs as no root: as under sudo, it
// gives up root for the user who asked (nobody).
std::string Kelvane(const std::string& arguments) {
    // timeout ends a window that is still open after two seconds. KELVANE_PATH has to be a macro
    // that expands to a string literal, since it is joined to its neighbours at compile time; the
    // arguments are appended as they stand.
    return kelvane::testing::RunCommand(
        "SUDO_UID=65534 SUDO_GID=65534 "
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent QT_QPA_PLATFORM=offscreen "
        "timeout -s TERM 2 " KELVANE_PATH " " +
        arguments);
}

TEST_F(HwmonSysfs, TheProgramListsTheSensors) {
    const PrivateRun run =
        kelvane::testing::RunWithSysfs(IntelBoard, [] { return Kelvane("--list-sensors"); });
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_NE(run.output.find("nct6798-isa-0290/temp1  SYSTIN  34.0 °C  <- the system reading: "
                              "the Super-I/O's SYSTIN\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("coretemp-isa-0000/temp1  Package id 0  52.0 °C  <- the CPU "
                              "reading"),
              std::string::npos)
        << run.output;
    // Shows that the program ended by itself within the two seconds; timeout would give 124 if it
    // had to stop it.
    EXPECT_NE(run.output.find("exit 0\n"), std::string::npos) << run.output;
}

TEST_F(HwmonSysfs, TheProgramOnTheOldBoardTakesTheDriversAndForcesNothing) {
    const PrivateRun run =
        kelvane::testing::RunWithSysfs(OldBoard, [] { return Kelvane("--quiet"); });
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_NE(run.output.find("kelvane: the system reading: LM78 at I/O 0x290, read from the "
                              "kernel's lm78 driver; the CPU reading: LM75 at 0x4C, read from the "
                              "kernel's lm75 driver.\n"),
              std::string::npos)
        << run.output;
    // Both readings come from kernel drivers on this tree, so the output must not mention forcing
    // the address or opening the adapter.
    EXPECT_EQ(run.output.find("I2C_SLAVE_FORCE"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("/dev/i2c-0;"), std::string::npos) << "no device opened\n"
                                                                 << run.output;
}

TEST_F(HwmonSysfs, TheProgramOnACurrentPcNamesItsStandIns) {
    const PrivateRun run =
        kelvane::testing::RunWithSysfs(AmdBoard, [] { return Kelvane("--quiet"); });
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_NE(run.output.find("kelvane: the system reading: it8688-isa-0a40 temp1, read from the "
                              "kernel's it87 driver (this board has no LM78); the CPU reading: "
                              "k10temp-pci-00c3 Tctl, read from the kernel's k10temp driver (this "
                              "board has no LM75).\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
