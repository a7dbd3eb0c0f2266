#include "app/run_monitor.h"

#include "res/resources.h"
#include "winfw/framework.h"

int RunMonitor(kelvane::io::PortBackend& ports, int argc, char** argv) {
    const kelvane::io::ScopedPorts scopedPorts(ports);
    const kelvane::winfw::ScopedResourceModule resources(KelvaneResources());
    return AfxWinMain(argc, argv);
}
