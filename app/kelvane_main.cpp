// SPDX-License-Identifier: MIT
// kelvane: the monitor on the machine's real sensors, through the kernel's
// SMBus, the direct I/O ports or the kernel's hwmon drivers (--bus).

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/desktop_autostart.h"
#include "app/desktop_tray.h"
#include "app/machine.h"
#include "app/monitor_settings_file.h"
#include "app/output_options.h"
#include "app/process_lines.h"
#include "app/remembered_sensors.h"
#include "app/run_monitor.h"
#include "base/version.h"
#include "desktop/display.h"
#include "desktop/end_signals.h"
#include "hw/hwmon/hwmon_road.h"
#include "hw/hwmon/libsensors_calls.h"
#include "hw/process/privileges.h"
#include "hw/process/program_name.h"
#include "hw/process/run_as_user.h"
#include "hw/result.h"
#include "hw/road/bus_option.h"
#include "hw/road/bus_road.h"
#include "io/port_map.h"

namespace {

// `text` with each "%04X" replaced by the host's base.
std::string WithHostBase(const char* text) {
    std::string said;
    const std::string_view view(text);
    char base[8];
    std::snprintf(base, sizeof base, "%04X", kelvane::io::port_map::kHostBase);
    for (std::size_t at = 0;;) {
        const std::size_t mark = view.find("%04X", at);
        said += view.substr(at, mark - at);
        if (mark == std::string_view::npos) return said;
        said += base;
        at = mark + 4;
    }
}

constexpr const char* kEpilogue =
    "The sensors are an LM78 and an LM75 behind the PIIX4-style SMBus host at\n"
    "I/O 0x%04X. Where the kernel has an adapter for that host, kelvane reads\n"
    "them through the kernel's i2c-dev interface and needs no privilege: load\n"
    "the module (sudo modprobe i2c-dev) and be a member of the i2c group.\n"
    "\n"
    "Where it has none (a kernel without i2c-piix4, or an LM78 reached only\n"
    "through its ISA ports), kelvane can drive the I/O ports itself, through a\n"
    "confined keeper process that carries out only the monitor's own read\n"
    "transactions. That needs the cap_sys_rawio capability, which an\n"
    "administrator grants to the program file; the package grants nothing:\n"
    "  sudo setcap cap_sys_rawio+ep /usr/bin/kelvane\n"
    "Raw ports are taken only on a PIIX4-family SMBus host, never while a\n"
    "kernel driver owns them, and by one kelvane at a time. Run it as your\n"
    "own user: as root it runs for the user who asked (sudo, pkexec), or not.\n"
    "\n"
    "Where the kernel already reads a temperature, kelvane asks it: where a\n"
    "driver holds a chip (lm78, lm75), and on today's PCs,\n"
    "which have neither chip, through libsensors and the kernel's hwmon\n"
    "drivers. Each reading takes the first of: the chip itself, where no\n"
    "driver holds it; the chip's own driver (lm78 or lm79 temp1, the lm75 on\n"
    "the host's adapter); a stand-in by a fixed rule (CPU: coretemp's\n"
    "package, k10temp or zenpower Tdie then Tctl, a CPU thermal zone, an EC or\n"
    "Super-I/O sensor labelled for the CPU; system: SYSTIN, an EC's\n"
    "motherboard or ambient sensor, a sensor labelled for the board, it87\n"
    "temp1, last an ACPI zone); else N.A. with the reason. --list-sensors\n"
    "shows the choice; --sys-sensor and --cpu-sensor make another.\n"
    "\n"
    "Exit status: 0 once the window is closed; 1 when another kelvane holds the\n"
    "ports, when no display can be opened, when started as root for no user, or\n"
    "when installed setuid or started with cap_sys_rawio as an ambient\n"
    "capability; 2 for a bad command line.\n"
    "See kelvane(1).";

kelvane::cli::Option BusOption(kelvane::hw::road::BusChoice& into) {
    static const std::string help = WithHostBase(
        "how to reach the sensors: auto (the default)\n"
        "takes the kernel's adapter for the SMBus host\n"
        "at 0x%04X (/dev/i2c-N) where there is one and\n"
        "no kernel driver holds the chips, else the I/O\n"
        "ports if cap_sys_rawio was granted, else the\n"
        "kernel's hwmon drivers; where a driver holds\n"
        "a chip, that driver's reading is the chip's;\n"
        "i2c-dev:N takes /dev/i2c-N whatever the\n"
        "adapter; ports takes the I/O ports, never\n"
        "those a kernel driver owns; hwmon takes the\n"
        "kernel's hwmon drivers alone");
    return {"bus", kelvane::cli::Takes::kValue, "auto|i2c-dev:N|ports|hwmon", help,
            [&into](std::optional<std::string_view> value) -> kelvane::cli::Refusal {
                const kelvane::hw::Result<kelvane::hw::road::BusChoice> parsed =
                    kelvane::hw::road::ParseBusOption(*value);
                if (!parsed) return "expected auto, i2c-dev:N, ports or hwmon";
                into.mode = parsed->mode;
                into.adapter = parsed->adapter;
                return std::nullopt;
            }};
}

// Given empty, the reading goes back to the rule's choice.
kelvane::cli::Option SensorOption(std::string_view name, std::string_view help,
                                  std::optional<std::string>& into) {
    return {
        name, kelvane::cli::Takes::kValue, "CHIP/FEATURE", help,
        [&into](std::optional<std::string_view> value) -> kelvane::cli::Refusal {
            std::string chip, feature;
            if (!value->empty() && !kelvane::hw::hwmon::SplitSensorName(*value, chip, feature)) {
                return "expected CHIP/FEATURE as libsensors names them, such as "
                       "coretemp-isa-0000/temp1 or k10temp-*/temp1";
            }
            into = std::string(*value);
            return std::nullopt;
        }};
}

kelvane::cli::Option ListSensorsOption(bool& into) {
    return {"list-sensors", kelvane::cli::Takes::kNothing, "",
            "print every temperature the kernel's hwmon\n"
            "drivers offer, one per line, marking the two\n"
            "the readings take and why, then end",
            [&into](std::optional<std::string_view>) -> kelvane::cli::Refusal {
                into = true;
                return std::nullopt;
            }};
}

kelvane::cli::Option QuietOption(bool& into) {
    return {"quiet", kelvane::cli::Takes::kNothing, "",
            "no box at start when neither sensor can be\n"
            "reached (the readings' N.A. still tells why)",
            [&into](std::optional<std::string_view>) -> kelvane::cli::Refusal {
                into = true;
                return std::nullopt;
            }};
}

// The settings file's name in the user's configuration folder, which is
// known only once root, if any, is given up.
constexpr const char* kSettingsFile = "kelvane.conf";

}  // namespace

int main(int argc, char** argv) {
    // First of all: no descriptor of ours (the keeper's socket, the lock)
    // may land on a closed 0, 1 or 2 and take stdout's or stderr's writes.
    if (!kelvane::hw::process::OpenStandardDescriptors()) return 1;
    // Then, before anything else: a signal from now on ends the program
    // with status 0.
    kelvane::desktop::RecordEndSignals();
    namespace process = kelvane::hw::process;
    // What the lines suggest granting: the program's real file, never
    // argv[0], which may name another file in the current directory.
    const std::string programFile = process::ShellWord(process::ProgramFile(argv[0]));
    if (!process::CheckNotSetId(process::CurrentProcessIds())) {
        std::cerr << kelvane::app::SetIdRefusal(argv[0], programFile) << "\n";
        return 1;
    }
    if (!process::CheckRawIoNotAmbient(process::CurrentRawIoRight())) {
        std::cerr << kelvane::app::AmbientRawIoRefusal(argv[0], programFile) << "\n";
        return 1;
    }

    kelvane::hw::road::BusChoice bus;
    MonitorOptions monitorOptions;
    bool noSettings = false;
    bool noTray = false;
    bool listSensors = false;
    kelvane::app::SensorChoice sensors;
    const std::vector<kelvane::cli::Option> options = {
        BusOption(bus),
        SensorOption("sys-sensor",
                     "the system reading from this hwmon input\n"
                     "(libsensors' chip name, wildcards allowed),\n"
                     "not from the LM78 or the rule's stand-in;\n"
                     "kept for the next runs (empty: the rule again)",
                     sensors.system),
        SensorOption("cpu-sensor",
                     "the CPU reading from this hwmon input, not\n"
                     "from the LM75 or the rule's stand-in; kept\n"
                     "for the next runs (empty: the rule again)",
                     sensors.cpu),
        ListSensorsOption(listSensors),
        QuietOption(monitorOptions.quiet),
        kelvane::cli::LogOption(monitorOptions.logFile),
        kelvane::cli::TextfileOption(monitorOptions.textfileDir),
        kelvane::cli::NoSettingsOption(noSettings),
        kelvane::cli::NoTrayOption(noTray)};
    const std::string epilogue = WithHostBase(kEpilogue);
    const kelvane::cli::Program program{
        .name = "kelvane",
        .version = KELVANE_VERSION_TEXT,
        .summary = "Shows the motherboard's system and CPU temperatures and warns above a limit.",
        .options = options,
        .epilogue = epilogue,
    };
    if (const auto status =
            kelvane::cli::ParseCommandLine(program, argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    bus.sysSensor = sensors.system.value_or("");
    bus.cpuSensor = sensors.cpu.value_or("");
    const bool readsHwmon = bus.mode == kelvane::hw::road::BusChoice::Mode::kAuto ||
                            bus.mode == kelvane::hw::road::BusChoice::Mode::kHwmon;
    // The sensors chosen in an earlier run, and those given now, kept. Not
    // as root: the file is the user's, and root is given up only after the
    // road is chosen (the file is then read as the user's, once).
    std::optional<kelvane::desktop::SettingsFile> settingsFile;
    if (!noSettings && !process::RunsAsRoot(process::CurrentProcessIds())) {
        settingsFile.emplace(kelvane::desktop::SettingsPath(kSettingsFile));
        if (readsHwmon) {
            kelvane::app::RememberSensors(*settingsFile, sensors, bus.sysSensor, bus.cpuSensor,
                                          "kelvane", std::cerr);
        }
    }
    if (listSensors) {
        // A configuration problem heads the list itself.
        std::ostringstream told;
        const kelvane::hw::hwmon::HwmonRoad sensors(kelvane::hw::hwmon::SystemLibsensors(),
                                                    {.system = bus.sysSensor, .cpu = bus.cpuSensor},
                                                    told);
        std::cout << kelvane::hw::hwmon::ListSensors(sensors.Inputs(), sensors.Plan());
        return 0;
    }
    if ((!bus.sysSensor.empty() || !bus.cpuSensor.empty()) && !readsHwmon) {
        std::cerr << "kelvane: --sys-sensor and --cpu-sensor name hwmon inputs, which "
                     "--bus=auto or --bus=hwmon reads; try 'kelvane --help'\n";
        return 2;
    }
    kelvane::desktop::EndIfWithoutDisplay(argc, argv);
    // As root, only for the user who asked, and only once the keeper holds
    // the ports: no window code runs with uid 0.
    std::optional<process::User> user;
    if (process::RunsAsRoot(process::CurrentProcessIds())) {
        const process::Environment environment = process::ProcessEnvironment();
        user = process::RequestingUser(environment);
        if (!user) {
            std::cerr << kelvane::app::RootRefusal(argv[0], programFile) << "\n";
            return 1;
        }
        if (const auto foreign = process::DesktopNotOf(*user, environment)) {
            std::cerr << kelvane::app::ForeignDesktopRefusal(argv[0], *user, *foreign) << "\n";
            return 1;
        }
    }

    // Before any thread or window exists: choose the road (on the direct one
    // the port keeper is forked here, and it alone holds the ports), then
    // drop every right this process has.
    namespace map = kelvane::io::port_map;
    static constexpr kelvane::hw::road::ProgramPorts kPorts{
        .lm78Isa = {map::kLm78IndexPort, map::kLm78PairPorts},
        .smbusHost = {map::kHostBase, map::kHostPortsUsed},
    };
    kelvane::hw::road::RoadSystem system = kelvane::app::MachineRoadSystem();
    system.programFile = programFile;
    if (user) {
        system.keeper.runAsUid = user->uid;
        system.keeper.runAsGid = user->gid;
    }
    kelvane::hw::road::Road road =
        kelvane::hw::road::ChooseRoad(bus, kPorts, argv[0], system, std::cerr);
    kelvane::desktop::EndWithProgram(road.keeper);
    if (user) {
        if (const kelvane::hw::Status became = process::BecomeUser(*user); !became) {
            std::cerr << kelvane::app::UserNotBecome(argv[0], *user, became.error()) << "\n";
            return 1;
        }
    }
    kelvane::app::DropAllPrivilegesOrExit(process::SystemPrivileges(), "kelvane", std::cerr);
    if (road.kind == kelvane::hw::road::Road::Kind::kStop) return 1;

    // The first thread, now that no right is left to inherit: the start-up
    // detection runs on it while Qt starts.
    MonitorBus monitorBus = StartMonitorBus(*road.backend);
    // With --no-settings nothing is written, the autostart entry included.
    std::unique_ptr<CMonitorSettingsFile> settings;
    std::unique_ptr<CDesktopAutostart> autostart;
    if (!noSettings) {
        settings = std::make_unique<CMonitorSettingsFile>(
            "kelvane",
            settingsFile
                ? std::move(*settingsFile)
                : kelvane::desktop::SettingsFile(kelvane::desktop::SettingsPath(kSettingsFile)),
            std::cerr);
        monitorOptions.settings = settings.get();
        autostart = std::make_unique<CDesktopAutostart>(
            kelvane::desktop::AutostartPath("kelvane.desktop"), RunningProgram("kelvane"));
        monitorOptions.autostart = autostart.get();
    }
    std::unique_ptr<CDesktopTray> tray;
    if (!noTray) {
        tray = std::make_unique<CDesktopTray>();
        monitorOptions.tray = tray.get();
    }
    return RunMonitor(std::move(monitorBus), *road.backend, argc, argv, monitorOptions);
}
