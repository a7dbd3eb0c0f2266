// kelvane-sim: the monitor on a simulated board, with a panel beside it to
// switch parts and faults and set the temperatures, so the whole program can
// be seen and tried on any machine.

#include <QApplication>
#include <iostream>
#include <memory>
#include <vector>

#include "app/monitor_app.h"
#include "platform/board/simulated_board.h"
#include "platform/clock.h"
#include "platform/framework/qt_bridge.h"
#include "platform/ports/absent_bus.h"
#include "res/resources.h"
#include "sim/board_panel.h"
#include "sim/default_board.h"
#include "sim/host_sensors.h"
#include "sim/sim_options.h"
#include "sim/start_board.h"

int main(int argc, char** argv) {
    kelvane::sim::StartSettings settings;
    const std::vector<kelvane::cli::Option> options = kelvane::sim::SimOptions(settings);
    if (const auto status = kelvane::cli::ParseCommandLine(kelvane::sim::SimProgram(options), argc,
                                                           argv, std::cout, std::cerr)) {
        return *status;
    }
    // The application is made here, before AfxWinMain, because the panel
    // needs it; AfxWinMain then uses this one.
    const std::unique_ptr<QApplication> application =
        platform::framework::OpenApplication(argc, argv);
    platform::SetTimeCompression(settings.speed);

    platform::board::SimulatedBoard board;
    kelvane::sim::SetUpDefaultBoard(board);
    kelvane::sim::LibsensorsHostSensors sensors;

    int status = 0;
    {
        kelvane::sim::BoardPanel panel(board, sensors);
        kelvane::sim::FollowDefaultSources(panel, sensors);
        kelvane::sim::ApplyStartSettings(settings, panel);
        panel.show();

        // The monitor reaches the board through the panel, which shows
        // the accesses as they come.
        platform::UsePortBackend(panel.Ports());
        platform::framework::SetResourceModule(KelvaneResources());
        // Returns once the monitor window has closed; the panel goes with it.
        status = AfxWinMain(argc, argv);
        // Nothing may reach the panel or the board once they are gone.
        platform::UsePortBackend(platform::AbsentBus());
    }
    return status;
}
