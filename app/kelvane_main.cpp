// kelvane: the monitor on the machine's real I/O ports.

#include <array>
#include <iostream>
#include <vector>

#include "app/command_line.h"
#include "app/monitor_app.h"
#include "app/program_version.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus_registers.h"
#include "platform/framework/display.h"
#include "platform/ports/direct_ports.h"
#include "res/resources.h"

namespace {

constexpr const char* kEpilogue =
    "The sensors are an LM78 and an LM75 behind the PIIX4-style SMBus host at\n"
    "I/O 0x5F00. Where the kernel has an adapter for that host, kelvane reads\n"
    "them through the kernel's i2c-dev interface and needs no privilege: load\n"
    "the module (sudo modprobe i2c-dev) and be a member of the i2c group.\n"
    "Elsewhere it drives the I/O ports itself, which needs the cap_sys_rawio\n"
    "file capability (the .deb grants it). Raw ports are never driven while a\n"
    "kernel driver owns them, and only one kelvane drives a set of real ports.\n"
    "\n"
    "Exit status: 0 once the window is closed; 1 when another kelvane holds the\n"
    "ports or no display can be opened; 2 for a bad command line.\n"
    "See kelvane(1).";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<kelvane::cli::Option> options = {};
    const kelvane::cli::Program program{
        .name = "kelvane",
        .version = kProgramVersion,
        .summary = "Shows the motherboard's system and CPU temperatures and warns above a limit.",
        .options = options,
        .epilogue = kEpilogue,
    };
    if (const auto status =
            kelvane::cli::ParseCommandLine(program, argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    platform::framework::EndIfWithoutDisplay(argc, argv);

    // Before any thread or window exists: take the ports, drop every right.
    static constexpr std::array<platform::PortRange, 2> kPorts{{
        {LM78_INDEX_PORT, 2},
        {SMB_BASE, SMB_PORT_COUNT},
    }};
    platform::UsePortBackend(platform::OpenDirectPorts(kPorts, argv[0], std::cerr));
    platform::framework::SetResourceModule(KelvaneResources());
    return AfxWinMain(argc, argv);
}
