// kelvane: the monitor on the machine's real I/O ports.

#include <array>
#include <iostream>

#include "app/monitor_app.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus_registers.h"
#include "platform/ports/direct_ports.h"
#include "res/resources.h"

int main(int argc, char** argv) {
    // Before any thread or window exists: take the ports, drop every right.
    static constexpr std::array<platform::PortRange, 2> kPorts{{
        {LM78_INDEX_PORT, 2},
        {SMB_BASE, SMB_PORT_COUNT},
    }};
    platform::UsePortBackend(platform::OpenDirectPorts(kPorts, argv[0], std::cerr));
    platform::framework::SetResourceModule(KelvaneResources());
    return AfxWinMain(argc, argv);
}
