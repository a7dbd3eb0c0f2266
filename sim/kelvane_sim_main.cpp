// kelvane-sim: the monitor on a simulated board, with a panel beside it to
// switch parts and faults and set the temperatures, so the whole program can
// be seen and tried on any machine.

#include <QApplication>
#include <QDoubleSpinBox>
#include <cmath>
#include <iostream>
#include <optional>

#include "app/monitor_app.h"
#include "platform/board/simulated_board.h"
#include "platform/framework/qt_bridge.h"
#include "platform/ports/absent_bus.h"
#include "res/resources.h"
#include "sim/board_panel.h"
#include "sim/default_board.h"
#include "sim/host_sensors.h"

namespace {

constexpr const char* kUsage =
    "usage: kelvane-sim [--lm78=CELSIUS] [--lm75=CELSIUS]\n"
    "  Starts the monitor on a simulated board, with the board's panel beside it.\n"
    "  --lm78, --lm75  start that chip at a manual temperature (-55 to 125),\n"
    "                  instead of following a sensor of this machine\n";

// Manual start temperatures given on the command line.
struct Options {
    std::optional<double> lm78;
    std::optional<double> lm75;
};

// Single-dash arguments are left to Qt (-platform, -display, ...).
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!argument.startsWith("--")) continue;
        const QString name = argument.section('=', 0, 0);
        bool ok = false;
        const double celsius = argument.section('=', 1).toDouble(&ok);
        if (!ok || celsius < -55 || celsius > 125) return std::nullopt;
        if (name == "--lm78") {
            options.lm78 = celsius;
        } else if (name == "--lm75") {
            options.lm75 = celsius;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // The application is made here, before AfxWinMain, because the panel
    // needs it; the platform choice AfxWinMain makes for its own comes first.
    platform::framework::PreferXcbUnderWayland();
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    QApplication application(argc, argv);

    platform::board::SimulatedBoard board;
    kelvane::sim::SetUpDefaultBoard(board);
    kelvane::sim::LibsensorsHostSensors sensors;

    int status = 0;
    {
        kelvane::sim::BoardPanel panel(board, sensors);
        kelvane::sim::FollowDefaultSources(panel, sensors);
        if (options->lm78) {
            panel.SetSource(kelvane::sim::SimChip::kLm78, std::nullopt);
            panel.controls().lm78Spin->setValue(std::floor(*options->lm78));
        }
        if (options->lm75) {
            panel.SetSource(kelvane::sim::SimChip::kLm75, std::nullopt);
            panel.controls().lm75Spin->setValue(*options->lm75);
        }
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
