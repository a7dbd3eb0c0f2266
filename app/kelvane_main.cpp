// kelvane: the monitor on the machine's real sensors, through the kernel's
// SMBus or the direct I/O ports (--bus).

#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/monitor_app.h"
#include "monitor/sensor_chips.h"
#include "monitor/smbus_registers.h"
#include "platform/ports/absent_bus.h"
#include "platform/ports/bus_option.h"
#include "platform/ports/bus_road.h"
#include "platform/ports/privileges.h"
#include "res/resources.h"

namespace {

// --bus=VALUE or --bus VALUE, taken out of argv; everything else stays for
// the framework. Nothing when the value is bad.
std::optional<platform::BusChoice> TakeBusOption(int& argc, char** argv) {
    platform::BusChoice choice;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::optional<std::string_view> value;
        if (argument.starts_with("--bus=")) {
            value = argument.substr(std::strlen("--bus="));
        } else if (argument == "--bus") {
            value = i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        const std::optional<platform::BusChoice> parsed = platform::ParseBusOption(*value);
        if (!parsed) {
            std::cerr << "kelvane: --bus=" << *value << ": expected auto, i2c-dev:N or ports\n"
                      << platform::kBusUsage << "\n";
            return std::nullopt;
        }
        choice = *parsed;
    }
    argc = kept;
    argv[argc] = nullptr;
    return choice;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::string refusal = platform::SetIdRefusal(platform::CurrentProcessIds(), argv[0]);
        !refusal.empty()) {
        std::cerr << refusal;
        return 1;
    }
    const std::optional<platform::BusChoice> bus = TakeBusOption(argc, argv);
    if (!bus) return 2;

    // Before any thread or window exists: choose the road (on the direct one
    // the port keeper is forked here, and it alone holds the ports), then
    // drop every right this process has.
    static constexpr platform::ProgramPorts kPorts{
        .lm78Isa = {LM78_INDEX_PORT, 2},
        .smbusHost = {SMB_BASE, SMB_PORT_COUNT},
    };
    platform::Road road = platform::ChooseRoad(*bus, kPorts, argv[0], {}, std::cerr);
    platform::DropAllPrivilegesOrExit(platform::SystemPrivileges(), "kelvane", std::cerr);
    if (road.kind == platform::Road::Kind::kStop) return 1;

    platform::UsePortBackend(*road.backend);
    platform::framework::SetResourceModule(KelvaneResources());
    const int status = AfxWinMain(argc, argv);
    platform::UsePortBackend(platform::AbsentBus());
    return status;
}
