// kelvane-sim: the monitor on a simulated board, with a panel beside it to
// switch parts and faults and set the temperatures, so the whole program can
// be seen and tried on any machine.

#include <QApplication>

#include "app/monitor_app.h"
#include "platform/board/simulated_board.h"
#include "platform/framework/qt_bridge.h"
#include "platform/ports/absent_bus.h"
#include "res/resources.h"
#include "sim/board_panel.h"
#include "sim/default_board.h"
#include "sim/host_sensors.h"

int main(int argc, char** argv) {
    // The application is made here, before AfxWinMain, because the panel
    // needs it; the platform choice AfxWinMain makes for its own comes first.
    platform::framework::PreferXcbUnderWayland();
    QApplication application(argc, argv);

    platform::board::SimulatedBoard board;
    kelvane::sim::SetUpDefaultBoard(board);
    kelvane::sim::LibsensorsHostSensors sensors;

    int status = 0;
    {
        kelvane::sim::BoardPanel panel(board, sensors);
        kelvane::sim::FollowDefaultSources(panel, sensors);
        panel.show();

        platform::UsePortBackend(board);
        platform::framework::SetResourceModule(KelvaneResources());
        // Returns once the monitor window has closed; the panel goes with it.
        status = AfxWinMain(argc, argv);
    }
    // Nothing may reach the board once it is gone.
    platform::UsePortBackend(platform::AbsentBus());
    return status;
}
