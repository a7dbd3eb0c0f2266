// kelvane-sim: the monitor on a simulated board whose host and both chips
// answer, so the whole program can be seen and tried on any machine.

#include "app/monitor_app.h"
#include "platform/board/simulated_board.h"
#include "res/resources.h"

int main(int argc, char** argv) {
    static platform::board::SimulatedBoard board;
    // Below the default limits (55 and 65), so the monitor starts quiet.
    board.SetLm78Temperature(36);
    board.SetLm75Temperature(47.5);
    platform::UsePortBackend(board);
    platform::framework::SetResourceModule(KelvaneResources());
    return AfxWinMain(argc, argv);
}
