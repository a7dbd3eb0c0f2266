// kelvane-sim: the monitor on a simulated board, with a panel beside it to
// switch parts and faults and set the temperatures, so the whole program can
// be seen and tried on any machine.

#include <QApplication>
#include <iostream>
#include <memory>
#include <vector>

#include "app/run_monitor.h"
#include "app/sim_options.h"
#include "base/clock.h"
#include "sim/board/simulated_board.h"
#include "sim/panel/board_panel.h"
#include "sim/panel/default_board.h"
#include "sim/panel/host_sensors.h"
#include "sim/panel/start_board.h"
#include "winfw/end_signals.h"
#include "winfw/qt_bridge.h"

int main(int argc, char** argv) {
    // Before anything else: a signal from now on ends the program with status 0.
    kelvane::winfw::RecordEndSignals();
    kelvane::sim::panel::StartSettings settings;
    const std::vector<kelvane::cli::Option> options = kelvane::cli::SimOptions(settings);
    if (const auto status = kelvane::cli::ParseCommandLine(kelvane::cli::SimProgram(options), argc,
                                                           argv, std::cout, std::cerr)) {
        return *status;
    }
    // The application is made here, before AfxWinMain, because the panel
    // needs it; AfxWinMain then uses this one.
    const std::unique_ptr<QApplication> application = kelvane::winfw::OpenApplication(argc, argv);
    kelvane::base::SetTimeCompression(settings.speed);

    kelvane::sim::board::SimulatedBoard board;
    kelvane::sim::panel::SetUpDefaultBoard(board);
    kelvane::sim::panel::LibsensorsHostSensors sensors;

    int status = 0;
    {
        kelvane::sim::panel::BoardPanel panel(board, sensors);
        kelvane::sim::panel::FollowDefaultSources(panel, sensors);
        kelvane::sim::panel::ApplyStartSettings(settings, panel);
        panel.show();

        // The monitor reaches the board through the panel, which shows
        // the accesses as they come. Returns once the monitor window has
        // closed; the panel goes with it.
        status = RunMonitor(panel.Ports(), argc, argv);
    }
    return status;
}
