// SPDX-License-Identifier: MIT
// kelvane's own main on a fake machine, for the tests that run it as a
// process (kelvane_on_a_fake_machine): sysfs is a fixture laid under
// $KELVANE_FAKE_MACHINE (a PIIX4 function with nothing bound to it), the
// lock is taken there too, the program holds the grant, and the keeper's
// ports are a board in a file there (ports.log), whose log the test reads:
// an idle host, the LM78 at 40 and the LM75 at 45 degrees. The clock runs
// a hundred times fast, so that the polls come at once.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/machine.h"
#include "base/clock.h"
#include "testing/shared_port_io.h"

namespace kelvane::app {

hw::road::RoadSystem MachineRoadSystem() {
    namespace fs = std::filesystem;
    const char* directory = std::getenv("KELVANE_FAKE_MACHINE");
    const fs::path root = directory ? directory : ".";
    const fs::path piix4 = root / "sys/bus/pci/devices/0000:00:07.3";
    fs::create_directories(piix4);
    std::ofstream(piix4 / "vendor") << "0x8086\n";
    std::ofstream(piix4 / "device") << "0x7113\n";

    // Lives as long as the program: the keeper holds its mapping too.
    static const auto ports = [&] {
        auto io = std::make_unique<testing::SharedPortIo>(root / "ports.log");
        io->Script(0x5F00, {0x00});
        io->Script(0x296, {40});
        io->Script(0x5F05, {45});
        io->Echo(0x5F04);
        return io;
    }();
    base::SetTimeCompression(100);

    hw::road::RoadSystem system;
    system.root = root;
    system.lockDirectory = root;
    system.keeper.io = ports.get();
    system.machineHasPortIo = true;
    system.rawIoGranted = true;
    return system;
}

}  // namespace kelvane::app
