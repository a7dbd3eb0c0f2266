// Choosing the road at start: the --bus values, and the road each takes over
// sysfs fixtures in a temporary directory, a fake i2c-dev and faked port
// access, with the exact line each puts on stderr.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hw/road/bus_option.h"
#include "hw/road/bus_road.h"
#include "testing/fake_i2c_dev.h"
#include "testing/scratch_directory.h"
#include "testing/shared_port_io.h"

namespace {

namespace fs = std::filesystem;
using kelvane::hw::direct::PortRange;
using kelvane::hw::road::BusChoice;
using kelvane::hw::road::Road;
using Kind = Road::Kind;
using namespace kelvane::testing;

TEST(BusOption, ParsesTheThreeRoadsAndNothingElse) {
    using R = BusChoice::Mode;
    const struct {
        const char* value;
        std::optional<BusChoice> choice;
    } cases[] = {
        {"auto", BusChoice{R::kAuto}},
        {"ports", BusChoice{R::kPorts}},
        {"i2c-dev:0", BusChoice{R::kI2cDev, 0}},
        {"i2c-dev:12", BusChoice{R::kI2cDev, 12}},
        {"i2c-dev:007", BusChoice{R::kI2cDev, 7}},
        {"i2c-dev:1048575", BusChoice{R::kI2cDev, 1048575}},
        {"", std::nullopt},
        {"AUTO", std::nullopt},
        {"auto ", std::nullopt},
        {"port", std::nullopt},
        {"i2c-dev", std::nullopt},
        {"i2c-dev:", std::nullopt},
        {"i2c-dev:-1", std::nullopt},
        {"i2c-dev:+1", std::nullopt},
        {"i2c-dev: 1", std::nullopt},
        {"i2c-dev:1x", std::nullopt},
        {"i2c-dev:0x1", std::nullopt},
        {"i2c-dev:1048576", std::nullopt},
        {"i2c-dev:99999999999", std::nullopt},
        {"i2c:1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = kelvane::hw::road::ParseBusOption(c.value);
        EXPECT_EQ(parsed ? std::optional(*parsed) : std::nullopt, c.choice);
    }
}

// What the machine looks like.
struct Machine {
    std::vector<std::pair<int, const char*>> adapters = {};       // in /sys/bus/i2c/devices
    std::vector<std::pair<int, const char*>> classAdapters = {};  // in /sys/class/i2c-adapter
    bool i2cDevLoaded = true;                                     // /sys/class/i2c-dev
    bool lm78Driver = false;  // /sys/bus/platform/devices/lm78.656/driver
    std::vector<std::pair<const char*, int>> devNodes = {};  // /dev/i2c-N: 0 opens, else the errno
    int ioperm = 0;                                          // errno, 0 grants
    bool x86 = true;
    bool lockDirectory = true;
};

struct RoadCase {
    const char* name;
    friend void PrintTo(const RoadCase& c, std::ostream* out) { *out << c.name; }
    const char* bus;
    Machine machine;
    Kind kind;
    const char* device;              // on the kernel road
    std::vector<PortRange> granted;  // on the direct road
    const char* line;                // all of stderr
};

const PortRange kLm78{0x295, 2};
const PortRange kHost{0x5F00, 6};
constexpr const char* kPiix4 = "SMBus PIIX4 adapter at 5f00";
constexpr const char* kI801 = "SMBus I801 adapter at f000";

class RoadChoice : public ::testing::TestWithParam<RoadCase> {
protected:
    ScratchDirectory scratch_;

    void Lay(const Machine& m) {
        auto adapter = [&](const char* directory, int number, const char* name) {
            const fs::path dir = root_ / directory / ("i2c-" + std::to_string(number));
            fs::create_directories(dir);
            std::ofstream(dir / "name") << name << "\n";
        };
        for (const auto& [n, name] : m.adapters) adapter("sys/bus/i2c/devices", n, name);
        for (const auto& [n, name] : m.classAdapters) adapter("sys/class/i2c-adapter", n, name);
        // A client device beside the adapters, as sysfs has them.
        fs::create_directories(root_ / "sys/bus/i2c/devices/0-004c");
        if (m.i2cDevLoaded) fs::create_directories(root_ / "sys/class/i2c-dev");
        if (m.lm78Driver) {
            fs::create_directories(root_ / "sys/bus/platform/drivers/lm78");
            fs::create_directories(root_ / "sys/bus/platform/devices/lm78.656");
            fs::create_directory_symlink("../../drivers/lm78",
                                         root_ / "sys/bus/platform/devices/lm78.656/driver");
        }
        for (const auto& [path, error] : m.devNodes) kernel_.SetOpen(path, error);
        io_.Refuse(m.ioperm);
        if (m.lockDirectory) fs::create_directories(root_ / "run/lock");
    }

    Road Choose(const RoadCase& c) {
        Lay(c.machine);
        const kelvane::hw::road::RoadSystem system{.root = root_,
                                                   .lockDirectory = root_ / "run/lock",
                                                   .procLocks = "/proc/locks",
                                                   .i2c = &kernel_,
                                                   .keeper = {.io = &io_},
                                                   .machineHasPortIo = c.machine.x86};
        const auto choice = kelvane::hw::road::ParseBusOption(c.bus);
        EXPECT_TRUE(choice);
        return kelvane::hw::road::ChooseRoad(*choice, {kLm78, kHost}, "/usr/bin/kelvane", system,
                                             err_);
    }

    const fs::path& root_ = scratch_.path();
    FakeI2cDev kernel_;
    SharedPortIo io_;
    std::ostringstream err_;
};

TEST_P(RoadChoice, TakesItsRoadAndSaysSo) {
    const RoadCase& c = GetParam();
    const Road road = Choose(c);

    std::string line = c.line;
    for (std::size_t at; (at = line.find("@ROOT@")) != std::string::npos;) {
        line.replace(at, 6, root_.string());
    }
    EXPECT_EQ(err_.str(), line);
    EXPECT_EQ(road.kind, c.kind);
    EXPECT_EQ(road.kind != Kind::kStop, road.backend != nullptr);
    EXPECT_EQ(road.device, c.device);
    EXPECT_EQ(road.granted, c.granted);
    // Ports are asked for only on the direct road, and exactly its ranges.
    if (c.kind == Kind::kKernel || !c.machine.x86) {
        EXPECT_TRUE(io_.Grants().empty());
    }
    if (c.kind == Kind::kDirect) {
        EXPECT_EQ(io_.Grants(), c.granted);
    }
    EXPECT_TRUE(io_.Events().empty());  // choosing touches no port
    EXPECT_EQ(road.keeper != 0, c.kind == Kind::kDirect);
    // Nothing but the kernel road opens a device node.
    if (c.kind == Kind::kKernel) {
        EXPECT_EQ(kernel_.opened, std::vector<std::string>{c.device});
    }
}

constexpr const char* kDefaultLine = "";

INSTANTIATE_TEST_SUITE_P(
    Table, RoadChoice,
    ::testing::Values(
        RoadCase{"AutoTakesTheHostsAdapter",
                 "auto",
                 {.adapters = {{0, kI801}, {1, kPiix4}}, .devNodes = {{"/dev/i2c-1", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-1",
                 {},
                 kDefaultLine},
        RoadCase{"AutoTakesTheLowestHostAdapterInAnyCaseFromEitherDirectory",
                 "auto",
                 {.adapters = {{4, kPiix4}},
                  .classAdapters = {{3, "SMBus PIIX4 Adapter AT 5F00"}, {2, "at 5f00 but not"}},
                  .devNodes = {{"/dev/i2c-3", 0}, {"/dev/i2c-4", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-3",
                 {},
                 kDefaultLine},
        RoadCase{"AutoKeepsToTheAdapterWhenEvenALm78DriverIsBound",
                 "auto",
                 {.adapters = {{1, kPiix4}}, .lm78Driver = true, .devNodes = {{"/dev/i2c-1", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-1",
                 {},
                 kDefaultLine},
        RoadCase{"AutoAdapterWithoutI2cDev",
                 "auto",
                 {.adapters = {{1, kPiix4}}, .i2cDevLoaded = false},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: no /dev/i2c-1 (SMBus PIIX4 adapter at 5f00); load the i2c-dev module: "
                 "sudo modprobe i2c-dev. Carrying on as if no sensor answers.\n"},
        RoadCase{"AutoAdapterNotAllowed",
                 "auto",
                 {.adapters = {{1, kPiix4}}, .devNodes = {{"/dev/i2c-1", EACCES}}},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: no permission to open /dev/i2c-1 (SMBus PIIX4 adapter at 5f00); add "
                 "yourself to the i2c group, or grant access to /dev/i2c-1. Carrying on as if no "
                 "sensor answers.\n"},
        RoadCase{"AutoAdapterOtherwiseUnopenable",
                 "auto",
                 {.adapters = {{1, kPiix4}}, .devNodes = {{"/dev/i2c-1", ENODEV}}},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: cannot open /dev/i2c-1 (SMBus PIIX4 adapter at 5f00): No such device; "
                 "i2cdetect -l lists the adapters there are. Carrying on as if no sensor "
                 "answers.\n"},
        RoadCase{"AutoWithoutAdapterTakesThePorts",
                 "auto",
                 {.adapters = {{0, kI801}}},
                 Kind::kDirect,
                 "",
                 {kLm78, kHost},
                 "kelvane: no kernel SMBus adapter for the host at 0x5F00; using I/O ports "
                 "0x295-0x296, 0x5F00-0x5F05 directly.\n"},
        RoadCase{"AutoLeavesTheLm78DriversPortsAlone",
                 "auto",
                 {.lm78Driver = true},
                 Kind::kDirect,
                 "",
                 {kHost},
                 "kelvane: no kernel SMBus adapter for the host at 0x5F00; using I/O ports "
                 "0x5F00-0x5F05 directly (a kernel driver owns the LM78's ports 0x295-0x296).\n"},
        RoadCase{"AutoWithoutAdapterOrRight",
                 "auto",
                 {.ioperm = EPERM},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: no kernel SMBus adapter for the host at 0x5F00, and no access to I/O "
                 "ports 0x295-0x296, 0x5F00-0x5F05 (ioperm: Operation not permitted). Grant it "
                 "with: sudo setcap cap_sys_rawio+ep /usr/bin/kelvane, or run kelvane-sim for "
                 "the simulated board. Carrying on as if no sensor answers.\n"},
        RoadCase{"AutoWithoutAdapterOnAKernelWithoutPortAccess",
                 "auto",
                 {.ioperm = ENOSYS},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: no kernel SMBus adapter for the host at 0x5F00, and no access to I/O "
                 "ports 0x295-0x296, 0x5F00-0x5F05 (ioperm: Function not implemented). This "
                 "kernel has no user-mode port access; run kelvane-sim for the simulated board. "
                 "Carrying on as if no sensor answers.\n"},
        RoadCase{"AutoWithoutAdapterNotOnX86",
                 "auto",
                 {.x86 = false},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: no kernel SMBus adapter for the host at 0x5F00, and I/O ports "
                 "0x295-0x296, 0x5F00-0x5F05 exist only on x86 machines; run kelvane-sim for the "
                 "simulated board. Carrying on as if no sensor answers.\n"},
        RoadCase{"AutoWithoutLockDirectory",
                 "auto",
                 {.lockDirectory = false},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: cannot take the lock @ROOT@/run/lock/kelvane-ports.lock (No such file "
                 "or directory) that keeps a second monitor off the I/O ports; check that "
                 "@ROOT@/run/lock exists and every user may create files in it. Carrying on as "
                 "if no sensor answers.\n"},
        RoadCase{"I2cDevTakesAnyAdapter",
                 "i2c-dev:7",
                 {.adapters = {{1, kPiix4}, {7, "CP2112 SMBus Bridge on hidraw0"}},
                  .devNodes = {{"/dev/i2c-7", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-7",
                 {},
                 "kelvane: using /dev/i2c-7 (CP2112 SMBus Bridge on hidraw0), as --bus=i2c-dev:7 "
                 "asks.\n"},
        RoadCase{"I2cDevWithoutSysfsName",
                 "i2c-dev:2",
                 {.devNodes = {{"/dev/i2c-2", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-2",
                 {},
                 "kelvane: using /dev/i2c-2, as --bus=i2c-dev:2 asks.\n"},
        RoadCase{"I2cDevNoSuchAdapter",
                 "i2c-dev:9",
                 {.adapters = {{1, kPiix4}}},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: no /dev/i2c-9; i2cdetect -l lists the adapters there are. Carrying on "
                 "as if no sensor answers.\n"},
        RoadCase{"I2cDevWithoutI2cDev",
                 "i2c-dev:1",
                 {.adapters = {{1, kPiix4}}, .i2cDevLoaded = false},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: no /dev/i2c-1 (SMBus PIIX4 adapter at 5f00); load the i2c-dev module: "
                 "sudo modprobe i2c-dev. Carrying on as if no sensor answers.\n"},
        RoadCase{"I2cDevNotAllowed",
                 "i2c-dev:0",
                 {.devNodes = {{"/dev/i2c-0", EPERM}}},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: no permission to open /dev/i2c-0; add yourself to the i2c group, or "
                 "grant access to /dev/i2c-0. Carrying on as if no sensor answers.\n"},
        RoadCase{"PortsTaken",
                 "ports",
                 {.adapters = {{0, kI801}}},
                 Kind::kDirect,
                 "",
                 {kLm78, kHost},
                 "kelvane: using I/O ports 0x295-0x296, 0x5F00-0x5F05 directly, as --bus=ports "
                 "asks.\n"},
        RoadCase{"PortsRefusedWhileTheKernelOwnsTheHost",
                 "ports",
                 {.adapters = {{1, kPiix4}}},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: --bus=ports refused: a kernel driver owns the SMBus host at 0x5F00 "
                 "(i2c-1, SMBus PIIX4 adapter at 5f00), and raw port access would collide with "
                 "its transfers; leave out --bus to share the bus through /dev/i2c-1. Carrying "
                 "on as if no sensor answers.\n"},
        RoadCase{"PortsRefusedWhileTheKernelOwnsTheLm78",
                 "ports",
                 {.lm78Driver = true},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: --bus=ports refused: a kernel driver owns the LM78's ports "
                 "0x295-0x296, and raw port access would collide with its transfers; leave out "
                 "--bus to use the host's ports alone. Carrying on as if no sensor answers.\n"},
        RoadCase{"PortsRefusedWhileTheKernelOwnsBoth",
                 "ports",
                 {.adapters = {{1, kPiix4}}, .lm78Driver = true},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: --bus=ports refused: a kernel driver owns the SMBus host at 0x5F00 "
                 "(i2c-1, SMBus PIIX4 adapter at 5f00) and the LM78's ports 0x295-0x296, and raw "
                 "port access would collide with its transfers; leave out --bus to share the bus "
                 "through /dev/i2c-1. Carrying on as if no sensor answers.\n"},
        RoadCase{"PortsWithoutTheRight",
                 "ports",
                 {.ioperm = EPERM},
                 Kind::kNothing,
                 "",
                 {},
                 "kelvane: no access to I/O ports 0x295-0x296, 0x5F00-0x5F05 (ioperm: Operation "
                 "not permitted). Grant it with: sudo setcap cap_sys_rawio+ep /usr/bin/kelvane, "
                 "or run kelvane-sim for the simulated board. Carrying on as if no sensor "
                 "answers.\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
