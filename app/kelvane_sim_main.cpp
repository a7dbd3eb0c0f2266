// SPDX-License-Identifier: MIT
// kelvane-sim: the monitor on a simulated board, with a panel beside it to
// switch parts and faults and set the temperatures, so the whole program can
// be seen and tried on any machine.

#include <QApplication>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "app/desktop_tray.h"
#include "app/monitor_settings_file.h"
#include "app/output_options.h"
#include "app/run_monitor.h"
#include "app/sim_options.h"
#include "base/clock.h"
#include "desktop/display.h"
#include "desktop/end_signals.h"
#include "desktop/open_application.h"
#include "sim/board/simulated_board.h"
#include "sim/panel/board_panel.h"
#include "sim/panel/default_board.h"
#include "sim/panel/host_sensors.h"
#include "sim/panel/start_board.h"

int main(int argc, char** argv) {
    // Before anything else: a signal from now on ends the program with status 0.
    kelvane::desktop::RecordEndSignals();
    kelvane::sim::panel::StartSettings settings;
    MonitorOptions monitorOptions;
    monitorOptions.programName = "kelvane-sim";
    std::vector<kelvane::cli::Option> options = kelvane::cli::SimOptions(settings);
    // The same monitor: its polls go where kelvane's would.
    options.push_back(kelvane::cli::LogOption(monitorOptions.logFile));
    options.push_back(kelvane::cli::TextfileOption(monitorOptions.textfileDir));
    bool noSettings = false;
    bool noTray = false;
    options.push_back(kelvane::cli::NoSettingsOption(noSettings));
    options.push_back(kelvane::cli::NoTrayOption(noTray));
    if (const auto status = kelvane::cli::ParseCommandLine(kelvane::cli::SimProgram(options), argc,
                                                           argv, std::cout, std::cerr)) {
        return *status;
    }
    kelvane::desktop::EndIfWithoutDisplay(argc, argv);
    kelvane::base::SetTimeCompression(settings.speed);

    // The board as the options and the host's sensors set it, before
    // anything of Qt's: the monitor looks for the chips on it at once, on
    // its bus thread, while Qt, the panel and the window start.
    kelvane::sim::board::SimulatedBoard board;
    kelvane::sim::panel::SetUpDefaultBoard(board);
    kelvane::sim::panel::LibsensorsHostSensors sensors;
    kelvane::sim::panel::DefaultSources sources = kelvane::sim::panel::ChooseUsableSources(sensors);
    if (settings.lm78Celsius) sources.lm78.reset();  // set by hand instead
    if (settings.lm75Celsius) sources.lm75.reset();
    kelvane::sim::panel::FollowSources(board, sensors, sources);
    kelvane::sim::panel::ApplyStartSettings(settings, board);
    MonitorBus monitorBus = StartMonitorBus(board);

    // The application is made here, before AfxWinMain, because the panel
    // needs it; AfxWinMain then uses this one.
    const std::unique_ptr<QApplication> application = kelvane::desktop::OpenApplication(argc, argv);

    int status = 0;
    {
        kelvane::sim::panel::BoardPanel panel(board, sensors);
        kelvane::sim::panel::FollowSources(panel, sources);
        kelvane::sim::panel::ApplyStartSettings(settings, panel);
        panel.show();

        // The simulator keeps its own settings, apart from the real monitor's.
        std::unique_ptr<CMonitorSettingsFile> kept;
        if (!noSettings) {
            kept = std::make_unique<CMonitorSettingsFile>(
                "kelvane-sim", kelvane::desktop::SettingsPath("kelvane-sim.conf"), std::cerr);
            monitorOptions.settings = kept.get();
        }
        std::unique_ptr<CDesktopTray> tray;
        if (!noTray) {
            tray = std::make_unique<CDesktopTray>();
            monitorOptions.tray = tray.get();
        }
        // From the first poll on, the monitor reaches the board through
        // the panel, which shows the accesses as they come. Returns once
        // the monitor window has closed; the panel goes with it.
        status = RunMonitor(std::move(monitorBus), panel.Ports(), argc, argv, monitorOptions);
    }
    return status;
}
