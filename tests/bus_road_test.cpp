// SPDX-License-Identifier: MIT
// Choosing the road at start: the --bus values, and the road each takes over
// sysfs fixtures in a temporary directory (laid out as sysfs is, links and
// all), a fake i2c-dev and faked port access, with the exact line each puts
// on stderr and the reason each chip then gives for not answering; the
// machines people have today, each with and without the grant; who owns
// which ports; and the raw road watched while it runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "hw/road/bus_option.h"
#include "hw/road/bus_road.h"
#include "hw/road/port_owners.h"
#include "hw/road/road_facts.h"
#include "hw/road/watched_ports.h"
#include "testing/fake_i2c_dev.h"
#include "testing/fake_ports.h"
#include "testing/scratch_directory.h"
#include "testing/shared_port_io.h"

namespace {

namespace fs = std::filesystem;
using kelvane::hw::direct::PortRange;
using kelvane::hw::road::BusChoice;
using kelvane::hw::road::Road;
using Kind = Road::Kind;
using namespace kelvane::testing;

// A number is taken as plain decimal digits, leading zeros allowed (007 gives 7), up to 1048575,
// which is 2^20 - 1; 1048576 is refused. 99999999999 does not fit in 32 bits, so a parser that
// wrapped round instead of checking the range would be caught. Case, spaces and signs count too:
// AUTO, a trailing space and +1 are all refused.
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
        // The result is tested and dereferenced, then wrapped again, so that a refusal and a
        // parsed choice are compared in one expression as two optionals.
        EXPECT_EQ(parsed ? std::optional(*parsed) : std::nullopt, c.choice);
    }
}

// What the machine looks like.
struct PlatformDevice {
    // The number after the dot is the device's I/O base in decimal: 656 is 0x290 and 552 is 0x228.
    const char* name;    // nct6775.656
    // With nullptr no driver link is laid, which is how an unbound device looks in sysfs.
    const char* driver;  // bound to, or nullptr
    // When this is 0 or more, hwmonName must be set as well, because LayPlatform writes it to the
    // hwmon's name file without a check.
    int hwmon = -1;      // hwmonN under it, if any
    const char* hwmonName = nullptr;
    // When false, the device's directory is still made but the bus does not list it, so its hwmon
    // entry is the one way left to find it.
    bool listed = true;  // in /sys/bus/platform/devices
};
struct PciFunction {
    const char* address;  // 0000:00:1f.4
    std::uint16_t vendor, device;
    const char* driver;           // bound to, or nullptr
    // Both ends are inclusive hex numbers without 0x, since LayPci parses them with "%x-%x". One
    // resource line is written per entry.
    std::vector<const char*> io;  // I/O BARs: "efa0-efbf"
};

// i2c-piix4's mask: quick, byte, byte data, word data, block data.
constexpr unsigned long kPiix4Functions = 0x03790000UL;
// The same mask without the word data bits (0x00600000). An adapter like this can still read the
// LM78, while the LM75, which is read as a word, is given kNoWordData.
constexpr unsigned long kByteDataOnly = 0x00180000UL;

// The defaults describe an x86 machine with i2c-dev loaded, a lock directory, no devices and no
// grant, so a table row names just what differs. Rows use designated initializers, which must
// follow the order of declaration here: a member that is moved breaks the rows that name it.
struct Machine {
    std::vector<std::pair<int, const char*>> adapters = {};       // in /sys/bus/i2c/devices
    std::vector<std::pair<int, const char*>> classAdapters = {};  // in /sys/class/i2c-adapter
    // An adapter can be listed without this: the bus knows it, but there is no device node to read
    // it through, which is reported as kNoI2cDevModule.
    bool i2cDevLoaded = true;                                     // /sys/class/i2c-dev
    bool lm78Driver = false;  // /sys/bus/platform/devices/lm78.656, bound to lm78
    std::vector<PlatformDevice> platform = {};
    std::vector<PciFunction> pci = {};
    // With nullptr no file is made at all, which differs from an empty file or an unreadable one.
    const char* ioports = nullptr;                               // /proc/ioports
    std::vector<std::pair<const char*, const char*>> ttys = {};  // /sys/class/tty: ttyS0, 0x3F8
    std::vector<const char*> unreadable = {};  // sysfs directories that cannot be read
    std::vector<std::pair<const char*, int>> devNodes = {};  // /dev/i2c-N: 0 opens, else the errno
    // What the kernel answers when ports are asked for, kept apart from `granted`. With
    // --bus=ports the request is made whatever the grant, so a row can have no grant and still get
    // its ports, as PortsTaken does.
    int ioperm = 0;                                          // errno, 0 grants
    bool x86 = true;
    bool lockDirectory = true;
    // Needs lockDirectory to be true, because both names of the file are created inside that
    // directory.
    bool lockIsAHardLink = false;                   // to a file of someone's in the lock directory
    // Decides whether --bus=auto may turn to the raw ports at all. Without it the road ends at
    // kNotGranted on a free machine, before the lock or any port is asked for.
    bool granted = false;                           // cap_sys_rawio on the program
    unsigned long functionality = kPiix4Functions;  // of every adapter
    // When this is not 0 it wins over `functionality`, and the mask is not given to the fake at
    // all.
    int functionalityError = 0;                     // I2C_FUNCS fails with it
};

using kelvane::hw::road::Reason;

// The whole choice on a laid-out machine: the road it takes, the ranges it
// grants, and why each chip cannot answer (the words of each reason are
// checked once each, in RoadWords below).
struct RoadCase {
    // Becomes the suffix of the test's name, so it has to be unique within its suite and made of
    // letters, digits and underscores.
    const char* name;
    friend void PrintTo(const RoadCase& c, std::ostream* out) { *out << c.name; }
    const char* bus;
    Machine machine;
    Kind kind;
    // Empty on every other road; the test compares it in all cases, so a road that leaves a path
    // behind without using it fails.
    const char* device;              // on the kernel road
    // Compared as a list, so the order matters: the LM78's pair comes before the host. Empty
    // unless the road is kDirect.
    std::vector<PortRange> granted;  // on the direct road
    // On a road that works, kNone means it was taken without a word on stderr. A working road may
    // still have something to say, such as kPortsTaken or kAdapterAsked.
    Reason why = Reason::kNone;      // the road's own account
    Reason lm78 = Reason::kNone;
    Reason lm75 = Reason::kNone;
};

// First port and number of ports: 0x295 and 0x296, the index and data ports.
const PortRange kLm78{0x295, 2};
// Six ports, 0x5F00 to 0x5F05. A claim that starts at 0x5F08 therefore lies beside the host, not
// on it.
const PortRange kHost{0x5F00, 6};
// The ending "at 5f00" is what ties an adapter to the host, since it is the base of kHost in hex.
// The I801's "at f000" names another base, so that adapter is passed over.
constexpr const char* kPiix4 = "SMBus PIIX4 adapter at 5f00";
constexpr const char* kI801 = "SMBus I801 adapter at f000";
// The PIIX4's SMBus function, as on the old board, bound to nothing.
const PciFunction kFreePiix4{"0000:00:07.3", 0x8086, 0x7113, nullptr, {}};

// Builds a sysfs tree under a scratch directory of its own. The Lay methods add to what is already
// there, so a test can lay a machine, start the road, and then lay a driver or an adapter to play
// a change while the program runs. Links are relative, as in the real sysfs, so they stay inside
// the scratch root.
class SysfsFixture {
protected:
    ScratchDirectory scratch_;
    // Refers into scratch_, so it has to be declared after it: members are initialized in the
    // order of declaration.
    const fs::path& root_ = scratch_.path();

    // The target is taken relative to the link's own directory, so the number of ".." steps in
    // each call depends on how deep the link lies. A link that already exists makes this throw, so
    // the same device cannot be laid twice in one tree.
    static void Link(const fs::path& link, const fs::path& target) {
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(target, link);
    }

    void LayPlatform(const PlatformDevice& d) {
        const fs::path device = root_ / "sys/devices/platform" / d.name;
        fs::create_directories(device);
        if (d.driver) {
            // From sys/devices/platform/<name>, three steps up lead to sys, and from there down to
            // the driver. The last part of the link's target is the driver's name.
            fs::create_directories(root_ / "sys/bus/platform/drivers" / d.driver);
            Link(device / "driver", fs::path("../../../bus/platform/drivers") / d.driver);
        }
        if (d.listed) {
            Link(root_ / "sys/bus/platform/devices" / d.name,
                 fs::path("../../../devices/platform") / d.name);
        }
        // A hwmon is reached from two sides: sys/class/hwmon links down to it, and its own
        // "device" link leads back up to the platform device. A search that starts at the class
        // can therefore still find out whether the device has a driver.
        if (d.hwmon >= 0) {
            const std::string hwmon = "hwmon" + std::to_string(d.hwmon);
            fs::create_directories(device / "hwmon" / hwmon);
            std::ofstream(device / "hwmon" / hwmon / "name") << d.hwmonName << "\n";
            // From hwmonN, three steps up pass hwmon and the device itself and end in the platform
            // directory, so the device's name is added to come back to it.
            Link(device / "hwmon" / hwmon / "device", fs::path("../../..") / d.name);
            Link(root_ / "sys/class/hwmon" / hwmon,
                 fs::path("../../devices/platform") / d.name / "hwmon" / hwmon);
        }
    }

    // Writes the files of one PCI function that matter here: its ids, its resource table, the
    // driver link if it is bound, and its entry in the bus's list.
    void LayPci(const PciFunction& f) {
        const fs::path device = root_ / "sys/devices/pci0000:00" / f.address;
        fs::create_directories(device);
        char id[16];
        // Four hex digits after 0x with a newline, the form the kernel writes, so 0x0200 keeps its
        // leading zero.
        std::snprintf(id, sizeof id, "0x%04x", f.vendor);
        std::ofstream(device / "vendor") << id << "\n";
        std::snprintf(id, sizeof id, "0x%04x", f.device);
        std::ofstream(device / "device") << id << "\n";
        // As sysfs has it: a memory BAR, the I/O ones, an empty slot.
        std::ofstream resource(device / "resource");
        // The third number holds the flags that tell the kinds apart: this line has 0x200, the
        // memory bit, while the I/O lines below have 0x100. A reader that ignored the flags would
        // take memory addresses for ports.
        resource << "0x00000000fe000000 0x00000000fe0000ff 0x0000000000140204\n";
        for (const char* bar : f.io) {
            unsigned first = 0, last = 0;
            // For example "5f00-5f3f" gives 0x5F00 and 0x5F3F, written back below as two numbers
            // of 16 hex digits. Text that does not parse leaves zeros, which would look like a
            // claim on port 0.
            std::sscanf(bar, "%x-%x", &first, &last);
            char line[80];
            std::snprintf(line, sizeof line, "0x%016x 0x%016x 0x0000000000040101\n", first, last);
            resource << line;
        }
        resource << "0x0000000000000000 0x0000000000000000 0x0000000000000000\n";
        if (f.driver) {
            fs::create_directories(root_ / "sys/bus/pci/drivers" / f.driver);
            Link(device / "driver", fs::path("../../../bus/pci/drivers") / f.driver);
        }
        Link(root_ / "sys/bus/pci/devices" / f.address,
             fs::path("../../../devices/pci0000:00") / f.address);
    }

    // Lays everything of a machine that is read from files; the device nodes, the answer to ioperm
    // and the lock belong to RoadChoice::Lay. It may be called again on the same tree, as long as
    // the second machine does not repeat a platform or PCI device.
    void LaySysfs(const Machine& m) {
        // The name ends in a newline, as sysfs writes it, so the code under test has to drop it
        // before it compares the ending "at 5f00".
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
        // A shorthand for a listed platform device at 656, which is 0x290, with the lm78 driver
        // bound: it owns the LM78's pair and leaves the host free.
        if (m.lm78Driver) LayPlatform({"lm78.656", "lm78"});
        for (const PlatformDevice& d : m.platform) LayPlatform(d);
        for (const PciFunction& f : m.pci) LayPci(f);
        // The file is written exactly as given, so a row can show the addresses as root sees them
        // or as zeros, as other users see them.
        if (m.ioports) {
            fs::create_directories(root_ / "proc");
            std::ofstream(root_ / "proc/ioports") << m.ioports;
        }
        // The port file lets a "serial" claim with a hidden address be placed: ttyS0 at 0x3F8 is
        // known to be away from both ranges.
        for (const auto& [tty, port] : m.ttys) {
            fs::create_directories(root_ / "sys/class/tty" / tty);
            std::ofstream(root_ / "sys/class/tty" / tty / "port") << port << "\n";
        }
        // A file where the directory should be: it cannot be listed, even by
        // root, as a directory hidden from its reader cannot.
        for (const char* directory : m.unreadable) {
            // What was laid under this name goes first, so this loop has to come last. An entry
            // with a trailing slash ends differently: for "proc/ioports/" the parent path is
            // proc/ioports itself, which is made as a directory, and the stream below then cannot
            // open it. Reading it fails with "Is a directory" instead of "Not a directory".
            fs::remove_all(root_ / directory);
            fs::create_directories((root_ / directory).parent_path());
            std::ofstream(root_ / directory) << "";
        }
    }
};

// Runs the whole choice against a machine from the table. The scratch tree stands for sysfs and
// /proc, kernel_ for the i2c device nodes, and io_ for port access, so neither the road taken nor
// the ports it asks for depend on the computer running the test.
class RoadChoice : public ::testing::TestWithParam<RoadCase>, protected SysfsFixture {
protected:
    void Lay(const Machine& m) {
        LaySysfs(m);
        for (const auto& [path, error] : m.devNodes) kernel_.SetOpen(path, error);
        // The fake gives either a mask or an error for I2C_FUNCS. The error case checks that an
        // adapter which cannot say what it does is still used, with kFunctionsUnknown for both
        // chips.
        if (m.functionalityError != 0) {
            kernel_.SetFunctionality(kelvane::hw::Error(m.functionalityError));
        } else {
            kernel_.SetFunctionality(m.functionality);
        }
        // An errno of 0 refuses nothing, so the same call serves the rows where access is granted.
        io_.Refuse(m.ioperm);
        if (m.lockDirectory) fs::create_directories(root_ / "run/lock");
        // The lock's name leads to a file that has a second name, so writing to it or locking it
        // would touch someone else's file. The road has to notice this and stop with kLockNotOurs.
        if (m.lockIsAHardLink) {
            std::ofstream(root_ / "run/lock/someones") << "secret\n";
            fs::create_hard_link(root_ / "run/lock/someones",
                                 root_ / "run/lock/kelvane-ports.lock");
        }
    }

    // Lays the machine and then chooses, so it is meant to be called once per object; a second
    // call would meet links that exist already. From the row it reads just the bus and the
    // machine, not the expected results.
    Road Choose(const RoadCase& c) {
        Lay(c.machine);
        // Everything the choice looks at is redirected to the scratch root or the fakes except
        // /proc/locks: the lock is taken on a real file, and its holder is listed by the running
        // kernel. The fakes are members because the road that is returned goes on using them after
        // `system` is gone.
        const kelvane::hw::road::RoadSystem system{.root = root_,
                                                   .lockDirectory = root_ / "run/lock",
                                                   .procLocks = "/proc/locks",
                                                   .i2c = &kernel_,
                                                   .keeper = {.io = &io_},
                                                   .machineHasPortIo = c.machine.x86,
                                                   .rawIoGranted = c.machine.granted};
        const auto choice = kelvane::hw::road::ParseBusOption(c.bus);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
        // function that returns a Road.
        EXPECT_TRUE(choice);
        return kelvane::hw::road::ChooseRoad(*choice, {kLm78, kHost}, "/usr/bin/kelvane", system,
                                             err_);
    }

    FakeI2cDev kernel_;
    SharedPortIo io_;
    // Collects what the program would put on stderr; the tests compare it line by line.
    std::ostringstream err_;
};

// The lines said, without their newlines.
std::vector<std::string> Lines(const std::string& said) {
    std::vector<std::string> lines;
    std::istringstream in(said);
    // The newline that ends the last line does not start another one, so "a\n" gives one line and
    // an empty text gives none, which is what a silent road must show.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_P(RoadChoice, TakesItsRoadAndSaysSo) {
    const RoadCase& c = GetParam();
    const Road road = Choose(c);

    EXPECT_EQ(road.kind, c.kind);
    // A road of kind kNothing still has a backend: the monitor runs on with it, gets no answers
    // from the chips, and can ask it why.
    EXPECT_EQ(road.kind != Kind::kStop, road.backend != nullptr);
    EXPECT_EQ(road.device, c.device);
    EXPECT_EQ(road.granted, c.granted);
    EXPECT_EQ(road.decision.why, c.why);
    EXPECT_EQ(road.decision.lm78, c.lm78);
    EXPECT_EQ(road.decision.lm75, c.lm75);
    // Ports are asked for only on the direct road, and exactly its ranges.
    if (c.kind == Kind::kKernel || !c.machine.x86) {
        EXPECT_TRUE(io_.Grants().empty());
    }
    // Asking for a range too many would show here even if it were given back later, and so would
    // asking in another order.
    if (c.kind == Kind::kDirect) {
        EXPECT_EQ(io_.Grants(), c.granted);
    }
    EXPECT_TRUE(io_.Events().empty());  // choosing touches no port
    // The keeper is a process that holds the ports on the direct road; 0 means that none was
    // started.
    EXPECT_EQ(road.keeper != 0, c.kind == Kind::kDirect);
    // Nothing but the kernel road opens a device node.
    if (c.kind == Kind::kKernel) {
        EXPECT_EQ(kernel_.opened, std::vector<std::string>{c.device});
    }
    // Without the grant, --bus=auto takes no raw port, nor even the lock.
    if (std::string(c.bus) == "auto" && !c.machine.granted) {
        EXPECT_NE(road.kind, Kind::kDirect);
        EXPECT_TRUE(io_.Grants().empty());
        EXPECT_FALSE(fs::exists(root_ / "run/lock/kelvane-ports.lock"));
    }
    // One line for the road's account, then one for a chip's where it is
    // another; each chip kept from answering gives its line as the reason.
    const std::vector<std::string> lines = Lines(err_.str());
    std::vector<std::string> expected;
    std::vector<Reason> said;
    // A reason is said once while it repeats. {kPairOwned, kPairOwned, kNone} gives one line,
    // {kNone, kNone, kNoWordData} gives one, and {kAdapterAsked, kNoByteData, kNone} gives two.
    // The comparison is with the last reason said, so the order why, LM78, LM75 is also the order
    // of the lines.
    for (const Reason reason : {c.why, c.lm78, c.lm75}) {
        if (reason != Reason::kNone && (said.empty() || said.back() != reason)) {
            said.push_back(reason);
        }
    }
    // This has to stop the test when it fails, because the positions in `said` are used below as
    // indexes into `lines`.
    ASSERT_EQ(lines.size(), said.size()) << err_.str();
    for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("kelvane: ")) << line;
    if (road.backend) {
        // kNone is not in `said`, so a chip that can answer must give an empty reason.
        auto lineOf = [&](Reason reason) -> std::string {
            for (std::size_t i = 0; i < said.size(); ++i) {
                if (said[i] == reason) return lines[i];
            }
            return "";
        };
        EXPECT_EQ(road.backend->NoAnswerReason(kelvane::io::Chip::kLm78), lineOf(c.lm78));
        EXPECT_EQ(road.backend->NoAnswerReason(kelvane::io::Chip::kLm75), lineOf(c.lm75));
    }
}

// Reasons left out at the end of a row are kNone. In the row on the lowest adapter, i2c-4 and
// i2c-3 both end in "at 5f00" in some mix of case, while i2c-2 carries those words in the middle
// of its name and does not count, so 3 wins. An adapter found but unusable ends in kNothing: the
// ports are not tried as a second choice, since the kernel owns the host. With just the LM78's
// pair owned, the host is still granted and the LM75 still answers.
INSTANTIATE_TEST_SUITE_P(
    Table, RoadChoice,
    ::testing::Values(
        RoadCase{"AutoTakesTheHostsAdapter",
                 "auto",
                 {.adapters = {{0, kI801}, {1, kPiix4}}, .devNodes = {{"/dev/i2c-1", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-1",
                 {}},
        RoadCase{"AutoTakesTheLowestHostAdapterInAnyCaseFromEitherDirectory",
                 "auto",
                 {.adapters = {{4, kPiix4}},
                  .classAdapters = {{3, "SMBus PIIX4 Adapter AT 5F00"}, {2, "at 5f00 but not"}},
                  .devNodes = {{"/dev/i2c-3", 0}, {"/dev/i2c-4", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-3",
                 {}},
        RoadCase{"AutoKeepsToTheAdapterWhenEvenALm78DriverIsBound",
                 "auto",
                 {.adapters = {{1, kPiix4}}, .lm78Driver = true, .devNodes = {{"/dev/i2c-1", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-1",
                 {}},
        RoadCase{"AutoAdapterWithoutI2cDev",
                 "auto",
                 {.adapters = {{1, kPiix4}}, .i2cDevLoaded = false},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoI2cDevModule,
                 Reason::kNoI2cDevModule,
                 Reason::kNoI2cDevModule},
        RoadCase{"AutoAdapterNotAllowed",
                 "auto",
                 {.adapters = {{1, kPiix4}}, .devNodes = {{"/dev/i2c-1", EACCES}}},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kDeviceNotAllowed,
                 Reason::kDeviceNotAllowed,
                 Reason::kDeviceNotAllowed},
        RoadCase{"AutoAdapterOtherwiseUnopenable",
                 "auto",
                 {.adapters = {{1, kPiix4}}, .devNodes = {{"/dev/i2c-1", ENODEV}}},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kDeviceUnopenable,
                 Reason::kDeviceUnopenable,
                 Reason::kDeviceUnopenable},
        RoadCase{"AutoAdapterWithoutWordData",
                 "auto",
                 {.adapters = {{1, kPiix4}},
                  .devNodes = {{"/dev/i2c-1", 0}},
                  .functionality = kByteDataOnly},
                 Kind::kKernel,
                 "/dev/i2c-1",
                 {},
                 Reason::kNone,
                 Reason::kNone,
                 Reason::kNoWordData},
        RoadCase{"AutoAdapterWithoutEitherRead",
                 "auto",
                 {.adapters = {{1, kPiix4}},
                  .devNodes = {{"/dev/i2c-1", 0}},
                  .functionality = 0x00010000UL},  // quick alone
                 Kind::kKernel,
                 "/dev/i2c-1",
                 {},
                 Reason::kNone,
                 Reason::kNeitherRead,
                 Reason::kNeitherRead},
        RoadCase{
            "AutoAdapterThatCannotSayWhatItDoes",
            "auto",
            {.adapters = {{1, kPiix4}}, .devNodes = {{"/dev/i2c-1", 0}}, .functionalityError = EIO},
            Kind::kKernel,
            "/dev/i2c-1",
            {},
            Reason::kNone,
            Reason::kFunctionsUnknown,
            Reason::kFunctionsUnknown},
        RoadCase{"AutoWithoutAdapterTakesThePorts",
                 "auto",
                 {.adapters = {{0, kI801}}, .pci = {kFreePiix4}, .granted = true},
                 Kind::kDirect,
                 "",
                 {kLm78, kHost},
                 Reason::kPortsTaken},
        RoadCase{"AutoLeavesTheLm78DriversPortsAlone",
                 "auto",
                 {.lm78Driver = true, .pci = {kFreePiix4}, .granted = true},
                 Kind::kDirect,
                 "",
                 {kHost},
                 Reason::kPairOwned,
                 Reason::kPairOwned},
        RoadCase{"AutoWithoutAdapterOrRight",
                 "auto",
                 {.pci = {kFreePiix4}, .ioperm = EPERM, .granted = true},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoPortAccess,
                 Reason::kNoPortAccess,
                 Reason::kNoPortAccess},
        RoadCase{"AutoWithoutAdapterOnAKernelWithoutPortAccess",
                 "auto",
                 {.pci = {kFreePiix4}, .ioperm = ENOSYS, .granted = true},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoPortAccess,
                 Reason::kNoPortAccess,
                 Reason::kNoPortAccess},
        RoadCase{"AutoWithoutAdapterNotOnX86",
                 "auto",
                 {.x86 = false},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoPortIo,
                 Reason::kNoPortIo,
                 Reason::kNoPortIo},
        RoadCase{"AutoWithoutLockDirectory",
                 "auto",
                 {.pci = {kFreePiix4}, .lockDirectory = false, .granted = true},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kLockUntakable,
                 Reason::kLockUntakable,
                 Reason::kLockUntakable},
        RoadCase{"AutoWithAHardLinkAtTheLock",
                 "auto",
                 {.pci = {kFreePiix4}, .lockIsAHardLink = true, .granted = true},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kLockNotOurs,
                 Reason::kLockNotOurs,
                 Reason::kLockNotOurs},
        RoadCase{
            "AutoLeavesAForeignDeviceAt0x5F00Alone",
            "auto",
            {.pci = {{"0000:02:00.0", 0x1234, 0x5678, nullptr, {"5f00-5f3f"}}}, .granted = true},
            Kind::kNothing,
            "",
            {},
            Reason::kNoPiix4Function,
            Reason::kNoPiix4Function,
            Reason::kNoPiix4Function},
        RoadCase{"I2cDevTakesAnyAdapter",
                 "i2c-dev:7",
                 {.adapters = {{1, kPiix4}, {7, "CP2112 SMBus Bridge on hidraw0"}},
                  .devNodes = {{"/dev/i2c-7", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-7",
                 {},
                 Reason::kAdapterAsked},
        RoadCase{"I2cDevWithoutByteData",
                 "i2c-dev:7",
                 {.adapters = {{7, "CP2112 SMBus Bridge on hidraw0"}},
                  .devNodes = {{"/dev/i2c-7", 0}},
                  .functionality = 0x00600000UL},  // word data alone
                 Kind::kKernel,
                 "/dev/i2c-7",
                 {},
                 Reason::kAdapterAsked,
                 Reason::kNoByteData},
        RoadCase{"I2cDevWithoutSysfsName",
                 "i2c-dev:2",
                 {.devNodes = {{"/dev/i2c-2", 0}}},
                 Kind::kKernel,
                 "/dev/i2c-2",
                 {},
                 Reason::kAdapterAsked},
        RoadCase{"I2cDevNoSuchAdapter",
                 "i2c-dev:9",
                 {.adapters = {{1, kPiix4}}},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoDeviceNode,
                 Reason::kNoDeviceNode,
                 Reason::kNoDeviceNode},
        RoadCase{"I2cDevWithoutI2cDev",
                 "i2c-dev:1",
                 {.adapters = {{1, kPiix4}}, .i2cDevLoaded = false},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoI2cDevModule,
                 Reason::kNoI2cDevModule,
                 Reason::kNoI2cDevModule},
        RoadCase{"I2cDevNotAllowed",
                 "i2c-dev:0",
                 {.devNodes = {{"/dev/i2c-0", EPERM}}},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kDeviceNotAllowed,
                 Reason::kDeviceNotAllowed,
                 Reason::kDeviceNotAllowed},
        RoadCase{"PortsTaken",
                 "ports",
                 {.adapters = {{0, kI801}}, .pci = {kFreePiix4}},
                 Kind::kDirect,
                 "",
                 {kLm78, kHost},
                 Reason::kPortsTaken},
        RoadCase{"PortsRefusedWhileTheKernelOwnsTheHost",
                 "ports",
                 {.adapters = {{1, kPiix4}}, .pci = {kFreePiix4}},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kHostOwned,
                 Reason::kHostOwned,
                 Reason::kHostOwned},
        RoadCase{"PortsRefusedWhileTheKernelOwnsTheLm78",
                 "ports",
                 {.lm78Driver = true, .pci = {kFreePiix4}},
                 Kind::kDirect,
                 "",
                 {kHost},
                 Reason::kPairOwned,
                 Reason::kPairOwned},
        RoadCase{"PortsRefusedWhileTheKernelOwnsBoth",
                 "ports",
                 {.adapters = {{1, kPiix4}}, .lm78Driver = true},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kHostOwned,
                 Reason::kHostOwned,
                 Reason::kHostOwned},
        RoadCase{"PortsWithoutTheRight",
                 "ports",
                 {.pci = {kFreePiix4}, .ioperm = EPERM},
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoPortAccess,
                 Reason::kNoPortAccess,
                 Reason::kNoPortAccess}),
    [](const auto& info) { return info.param.name; });

// The machines people have, each with --bus left out and --bus=ports, with
// and without cap_sys_rawio granted (without it, ioperm is refused).
Machine IntelBoard(bool granted) {
    // A current Intel board: the Super-I/O's hardware monitor at ISA 0x290
    // (nct6775.656, its hwmon under it), the i801 SMBus at 0xEFA0.
    return {.adapters = {{0, "SMBus I801 adapter at efa0"}},
            .platform = {{"nct6775.656", "nct6775", 2, "nct6798"}},
            .pci = {{"0000:00:1f.4", 0x8086, 0xA323, "i801_smbus", {"efa0-efbf"}}},
            .ioperm = granted ? 0 : EPERM,
            .granted = granted};
}
// The adapters' names give the base 0b00, not 5f00, so none of them is taken by name. The host
// still counts as owned, because a PIIX4 function with a driver bound owns it whatever its base;
// that is why these rows expect kHostOwned and not kNoPiix4Function as on the Intel board.
Machine AmdBoard(bool granted) {
    // A current AMD board: it87 at ISA 0x290, the FCH's SMBus at 0xB00.
    return {.adapters = {{0, "SMBus PIIX4 adapter port 0 at 0b00"},
                         {1, "SMBus PIIX4 adapter port 2 at 0b00"}},
            .platform = {{"it87.656", "it87", 1, "it8686"}},
            .pci = {{"0000:00:14.0", 0x1022, 0x790B, "piix4_smbus", {}}},
            .ioperm = granted ? 0 : EPERM,
            .granted = granted};
}
// The adapter's device node opens with or without the grant, so --bus=auto gives the same kernel
// road both times. --bus=ports is refused both times, because the driver that offers the adapter
// owns the host.
Machine OldBoard(bool granted) {
    // The board the program was made for, i2c-piix4 loaded.
    return {.adapters = {{0, kPiix4}},
            .pci = {{"0000:00:07.3", 0x8086, 0x7113, "piix4_smbus", {}}},
            .devNodes = {{"/dev/i2c-0", 0}},
            .ioperm = granted ? 0 : EPERM,
            .granted = granted};
}
// The one machine of the four where the grant changes the outcome. Without it, auto stops at
// kNotGranted before asking, while ports asks and is turned down with kNoPortAccess; with it, both
// take the direct road with both ranges.
Machine FreeMachine(bool granted) {
    // The same chipset with nothing bound to it.
    return {.pci = {kFreePiix4}, .ioperm = granted ? 0 : EPERM, .granted = granted};
}

// Four machines, each with two bus values, with and without the grant: sixteen rows. On the Intel
// board the lack of a PIIX4 function decides before the question of rights, so all four of its
// rows give the same reason. An empty device node list on the Intel and AMD boards does no harm,
// since their adapters are not opened.
INSTANTIATE_TEST_SUITE_P(
    Machines, RoadChoice,
    ::testing::Values(
        RoadCase{"IntelAuto",
                 "auto",
                 IntelBoard(false),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoPiix4Function,
                 Reason::kNoPiix4Function,
                 Reason::kNoPiix4Function},
        RoadCase{"IntelAutoGranted",
                 "auto",
                 IntelBoard(true),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoPiix4Function,
                 Reason::kNoPiix4Function,
                 Reason::kNoPiix4Function},
        RoadCase{"IntelPorts",
                 "ports",
                 IntelBoard(false),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoPiix4Function,
                 Reason::kNoPiix4Function,
                 Reason::kNoPiix4Function},
        RoadCase{"IntelPortsGranted",
                 "ports",
                 IntelBoard(true),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoPiix4Function,
                 Reason::kNoPiix4Function,
                 Reason::kNoPiix4Function},
        RoadCase{"AmdAuto",
                 "auto",
                 AmdBoard(false),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kHostOwned,
                 Reason::kHostOwned,
                 Reason::kHostOwned},
        RoadCase{"AmdAutoGranted",
                 "auto",
                 AmdBoard(true),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kHostOwned,
                 Reason::kHostOwned,
                 Reason::kHostOwned},
        RoadCase{"AmdPorts",
                 "ports",
                 AmdBoard(false),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kHostOwned,
                 Reason::kHostOwned,
                 Reason::kHostOwned},
        RoadCase{"AmdPortsGranted",
                 "ports",
                 AmdBoard(true),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kHostOwned,
                 Reason::kHostOwned,
                 Reason::kHostOwned},
        RoadCase{"OldBoardAuto", "auto", OldBoard(false), Kind::kKernel, "/dev/i2c-0", {}},
        RoadCase{"OldBoardAutoGranted", "auto", OldBoard(true), Kind::kKernel, "/dev/i2c-0", {}},
        RoadCase{"OldBoardPorts",
                 "ports",
                 OldBoard(false),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kHostOwned,
                 Reason::kHostOwned,
                 Reason::kHostOwned},
        RoadCase{"OldBoardPortsGranted",
                 "ports",
                 OldBoard(true),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kHostOwned,
                 Reason::kHostOwned,
                 Reason::kHostOwned},
        RoadCase{"FreeAuto",
                 "auto",
                 FreeMachine(false),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNotGranted,
                 Reason::kNotGranted,
                 Reason::kNotGranted},
        RoadCase{"FreeAutoGranted",
                 "auto",
                 FreeMachine(true),
                 Kind::kDirect,
                 "",
                 {kLm78, kHost},
                 Reason::kPortsTaken},
        RoadCase{"FreePorts",
                 "ports",
                 FreeMachine(false),
                 Kind::kNothing,
                 "",
                 {},
                 Reason::kNoPortAccess,
                 Reason::kNoPortAccess,
                 Reason::kNoPortAccess},
        RoadCase{"FreePortsGranted",
                 "ports",
                 FreeMachine(true),
                 Kind::kDirect,
                 "",
                 {kLm78, kHost},
                 Reason::kPortsTaken}),
    [](const auto& info) { return info.param.name; });

// What the machine's description says is owned, worked out apart from the
// code: an adapter at 5f00 or a bound PIIX4 function owns the host, a bound
// device numbered 656 the LM78's pair.
TEST(RoadChoiceMachines, NoOwnedRangeIsEverGranted) {
    // All three machines have the grant, since without it the ports would be refused anyway and
    // the check would prove nothing about ownership.
    for (const auto& [name, machine] :
         {std::pair{"Intel", IntelBoard(true)}, std::pair{"AMD", AmdBoard(true)},
          std::pair{"old", OldBoard(true)}}) {
        SCOPED_TRACE(name);
        for (const char* bus : {"auto", "ports"}) {
            SCOPED_TRACE(bus);
            // For the Intel board this gives the pair alone, through nct6775.656. For the AMD
            // board it gives both, through 1022:790B and it87.656. For the old board it gives the
            // host alone, which both its adapter and its bound function show.
            bool hostOwned = false, pairOwned = false;
            for (const auto& [n, adapter] : machine.adapters) {
                hostOwned |= std::string(adapter).ends_with(" at 5f00");
            }
            for (const PciFunction& f : machine.pci) {
                hostOwned |= f.driver && f.vendor == 0x8086 && f.device == 0x7113;
                hostOwned |= f.driver && f.vendor == 0x1022 && f.device == 0x790B;
            }
            for (const PlatformDevice& d : machine.platform) {
                pairOwned |= d.driver && std::string(d.name).ends_with(".656");
            }
            // Keeps the test from passing emptily: on a machine where nothing is owned, the checks
            // below could not fail.
            ASSERT_TRUE(hostOwned || pairOwned);
            // A local class is the way to reach the fixture's protected members from a plain TEST.
            // TestBody is pure virtual in ::testing::Test, so it must be defined for the object to
            // exist, but it is not run. A new probe for each bus value also brings a fresh scratch
            // tree, so no link is laid twice.
            struct Probe : RoadChoice {
                void TestBody() override {}
                using RoadChoice::Choose;
                using RoadChoice::io_;
            } probe;
            // The kind, device and ranges are there to fill the row; Choose does not read them.
            const Road road = probe.Choose({name, bus, machine, Kind::kNothing, "", {}});
            for (const PortRange& range : road.granted) {
                EXPECT_FALSE(hostOwned && range == kHost);
                EXPECT_FALSE(pairOwned && range == kLm78);
            }
            // Stronger than the checks above when the host is owned: no port may be asked for at
            // all, not even the LM78's pair on a machine where that is free.
            EXPECT_TRUE(probe.io_.Grants().empty() || !hostOwned);
        }
    }
}

// Who owns which range, and whether there is a PIIX4 host, for each kind of
// evidence on its own.
struct OwnerCase {
    // Used as the test's suffix, under the same rules as in RoadCase.
    const char* name;
    friend void PrintTo(const OwnerCase& c, std::ostream* out) { *out << c.name; }
    Machine machine;
    // No value means that nobody owns the range. Otherwise it is the text that Named gives, so a
    // row fixes the wording as well as the finding.
    std::optional<std::string> hostOwner;
    std::optional<std::string> pairOwner;
    // Says whether a PIIX4 function exists, bound or not. It is apart from ownership: a free
    // function makes this true with no owner, and an adapter at 5f00 names an owner while this
    // stays false.
    bool piix4;
};

class PortOwners : public ::testing::TestWithParam<OwnerCase>, protected SysfsFixture {};

// An owner as the table writes it: its name, "unseen: " before one that
// could only not be ruled out.
std::optional<std::string> Named(const std::optional<kelvane::hw::road::PortOwner>& owner) {
    // No owner and an owner that could not be ruled out must stay distinct, because the second
    // keeps the ports from being taken just as a seen one does.
    if (!owner) return std::nullopt;
    return (owner->seen ? "" : "unseen: ") + owner->name;
}

// Each look is called directly, without the choice of a road around it. The pair's look takes the
// chip's base 0x290 besides the two ports, because platform devices are numbered after the base
// (656), while I/O claims are compared with 0x295 and 0x296.
TEST_P(PortOwners, AreFoundWhereverTheKernelShowsThem) {
    const OwnerCase& c = GetParam();
    LaySysfs(c.machine);
    EXPECT_EQ(Named(kelvane::hw::road::HostOwner(root_, kHost)), c.hostOwner);
    EXPECT_EQ(Named(kelvane::hw::road::Lm78PairOwner(root_, kLm78, 0x290)), c.pairOwner);
    EXPECT_EQ(kelvane::hw::road::HasPiix4Function(root_), c.piix4);
}

// The owners of one run read /proc/ioports through the descriptor opened
// at the start: whoever opened it decides, for the kernel, whether its
// addresses show, so a root start sees them on every later look too. Here
// the file at the path is swapped for one with hidden addresses: the run's
// owners still read the first.
TEST(PortOwnersOfARun, ReadTheIoportsTheStartOpened) {
    kelvane::testing::ScratchDirectory scratch;
    const fs::path& root = scratch.path();
    fs::create_directories(root / "proc");
    std::ofstream(root / "proc/ioports") << "0000-0cf7 : PCI Bus 0000:00\n  0295-0296 : nct6775\n";
    // Opens /proc/ioports here, before the file is swapped, and keeps the descriptor for its later
    // looks.
    const kelvane::hw::road::PortOwners run(root);
    const std::string seen = "nct6775, /proc/ioports 0295-0296";
    // The PCI bus range also covers 0x295, but it is a window and not a driver's claim, so the
    // entry nested in it is the one named.
    EXPECT_EQ(Named(run.Lm78Pair(kLm78, 0x290)), seen);
    std::ofstream(root / "proc/hidden") << "0000-0000 : PCI Bus 0000:00\n  0000-0000 : nct6775\n";
    // Renaming puts a new file at the path and leaves the first one alive behind the open
    // descriptor. Writing over the old file instead would change what the descriptor reads, and
    // the test would no longer tell the two apart.
    fs::rename(root / "proc/hidden", root / "proc/ioports");
    EXPECT_EQ(Named(run.Lm78Pair(kLm78, 0x290)), seen);
    // A second object opens the path anew and gets the hidden addresses, which proves that the
    // swap took place and that the first answer came from the kept descriptor.
    EXPECT_EQ(Named(kelvane::hw::road::PortOwners(root).Lm78Pair(kLm78, 0x290)),
              "unseen: \"nct6775\" in /proc/ioports, which shows where it sits only to root, so "
              "it may be there; an administrator can let kelvane see it by starting it with sudo "
              "(it gives up root once its port keeper holds the ports)");
}

// A root start for a user looks at sysfs as that user, as every later
// look will: a directory only root may read is an owner not ruled out from
// the start, not only once the window has given up root. Root's own ids
// are back afterwards, for the keeper.
class StartForAUser : public ::testing::Test, protected SysfsFixture {};
TEST_F(StartForAUser, SeesTheOwnersAsTheUserWill) {
    // Without root the test can neither take on another user's ids nor see more than that user
    // does.
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    LayPlatform({"nct6775.656", "nct6775"});
    // The scratch root is opened to others so that the user can reach the tree. Otherwise
    // everything in it would be unreadable, and the message could name another directory than the
    // one closed in the next step.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root_ / "sys/bus/platform/devices", fs::perms::owner_all);
    kelvane::hw::road::RoadSystem system;
    system.root = root_;
    const kelvane::hw::road::ProgramPorts ports{kLm78, kHost};
    // No user is named in the keeper's settings yet, so this look is made as root and reads the
    // closed directory. It shows that the owner is there to be found.
    const auto asRoot = kelvane::hw::road::GatherFacts(system, ports, {});
    EXPECT_EQ(Named(asRoot.pairOwner), "nct6775, platform device nct6775.656");
    // Any ids other than root's and the group's own would do; these own nothing in the tree, so
    // the closed directory stays closed to them.
    system.keeper.runAsUid = 65534;
    system.keeper.runAsGid = 65534;
    const auto forNobody = kelvane::hw::road::GatherFacts(system, ports, {});
    EXPECT_EQ(Named(forNobody.pairOwner),
              "unseen: /sys/bus/platform/devices could not be read (Permission denied), so an "
              "owner there cannot be ruled out; an administrator can let every user read it "
              "again, as the kernel has it by default");
    // The change of ids has to be undone inside GatherFacts, on this path too where a directory
    // could not be read.
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_EQ(getegid(), 0u);
}

// A claim of /proc/ioports with its addresses hidden, not placed by sysfs.
std::string HiddenClaim(const char* name) {
    // The whole text is spelled out once here, because the table expects the same claim for the
    // host and for the pair.
    return std::string("unseen: \"") + name +
           "\" in /proc/ioports, which shows where it sits only to root, so it may be there; "
           "an administrator can let kelvane see it by starting it with sudo (it gives up root "
           "once its port keeper holds the ports)";
}
// "Not a directory" is the error the fixture brings about by laying a file where the directory
// should be; on a real system it could be another, such as "Permission denied".
std::string UnreadableDirectory(const char* directory) {
    return std::string("unseen: ") + directory +
           " could not be read (Not a directory), so an owner there cannot be ruled out; an "
           "administrator can let every user read it again, as the kernel has it by default";
}

// Indentation shows nesting, and what counts is the driver's entry inside the reservations:
// nct6775 inside "pnp 00:07", and piix4_smbus inside the PCI function's own range. The claim
// 5f00-5f07 is wider than the host's six ports, and an overlap is enough.
constexpr const char* kIoportsAsRoot =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0000-001f : dma1\n"
    "  0290-029f : pnp 00:07\n"
    "    0295-0296 : nct6775\n"
    "0d00-ffff : PCI Bus 0000:00\n"
    "  5f00-5f3f : 0000:00:07.3\n"
    "    5f00-5f07 : piix4_smbus\n";
// The kernel shows zeros in place of addresses here. The rows expect nct6775 for the host as well
// as for the pair, because a claim that cannot be placed might lie on either; piix4_smbus comes
// later in the file and is not the one named.
constexpr const char* kIoportsAsAUser =
    "0000-0000 : PCI Bus 0000:00\n"
    "  0000-0000 : pnp 00:07\n"
    "    0000-0000 : nct6775\n"
    "  0000-0000 : piix4_smbus\n";
// As a user on a board whose every claim sysfs places: the PC's fixed
// devices, ACPI's blocks, a serial port, a bound PCI driver.
constexpr const char* kIoportsAsAUserAllPlaced =
    "0000-0000 : PCI Bus 0000:00\n"
    "  0000-0000 : dma1\n"
    "  0000-0000 : keyboard\n"
    "  0000-0000 : ACPI PM1a_EVT_BLK\n"
    "  0000-0000 : serial\n"
    "  0000-0000 : 0000:00:07.1\n"
    "    0000-0000 : ata_piix\n";
// The Super-I/O driver of the probe: its platform device is not numbered
// after 0x290, but its claim is there.
constexpr const char* kIoportsAsAUserIt87 =
    "0000-0000 : PCI Bus 0000:00\n"
    "  0000-0000 : dma1\n"
    "  0000-0000 : it87\n";
// These entries cover both ranges, yet none is a driver's claim: a PnP block, a PCI function named
// by its address, and "reserved". Counting them would refuse the ports on a board where nothing
// uses them.
constexpr const char* kIoportsReservationsOnly =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0290-029f : pnp 00:07\n"
    "0d00-ffff : PCI Bus 0000:00\n"
    "  5f00-5f3f : 0000:00:07.3\n"
    "  5f00-5f07 : reserved\n";

// Numbers and ranges are compared as wholes. f71882fg.1656 ends in the digits 656 but sits at
// another base, so it owns nothing. A BAR at 5f08-5f0f starts after the host's last port 0x5F05,
// and one at 0280-0294 ends one port below the pair. Where several things point at an owner, the
// one that was seen is named before any that could not be ruled out, as in the row with an
// unreadable adapter directory.
INSTANTIATE_TEST_SUITE_P(
    Table, PortOwners,
    ::testing::Values(
        OwnerCase{"NothingAtAll", {}, std::nullopt, std::nullopt, false},
        OwnerCase{"APlatformDeviceAt656WhateverItsDriver",
                  {.platform = {{"w83627ehf.656", "w83627ehf"}}},
                  std::nullopt,
                  "w83627ehf, platform device w83627ehf.656",
                  false},
        OwnerCase{"AnUnboundPlatformDeviceOwnsNothing",
                  {.platform = {{"nct6775.656", nullptr}}},
                  std::nullopt,
                  std::nullopt,
                  false},
        OwnerCase{"APlatformDeviceAtAnotherBase",
                  {.platform = {{"it87.552", "it87"}, {"f71882fg.1656", "f71882fg"}}},
                  std::nullopt,
                  std::nullopt,
                  false},
        OwnerCase{"AHwmonUnderABoundDevice",
                  {.platform = {{"nct6775.656", "nct6775", 3, "nct6798", false}}},
                  std::nullopt,
                  "nct6798, hwmon3 under nct6775.656",
                  false},
        OwnerCase{"AHwmonUnderAnUnboundDevice",
                  {.platform = {{"nct6775.656", nullptr, 3, "nct6798", false}}},
                  std::nullopt,
                  std::nullopt,
                  false},
        OwnerCase{"ABoundPciIoBarOverTheHost",
                  {.pci = {{"0000:03:00.0", 0x1234, 0x5678, "parport_pc", {"5f00-5f3f"}}}},
                  "parport_pc, PCI 0000:03:00.0 I/O 0x5F00-0x5F3F",
                  std::nullopt,
                  false},
        OwnerCase{"AnUnboundPciIoBarOwnsNothing",
                  {.pci = {{"0000:03:00.0", 0x1234, 0x5678, nullptr, {"5f00-5f3f"}}}},
                  std::nullopt,
                  std::nullopt,
                  false},
        OwnerCase{"ABoundPciIoBarOverThePair",
                  {.pci = {{"0000:04:00.0", 0x1234, 0x5679, "card", {"0290-029f"}}}},
                  std::nullopt,
                  "card, PCI 0000:04:00.0 I/O 0x290-0x29F",
                  false},
        OwnerCase{"ABoundPciIoBarBesideThem",
                  {.pci = {{"0000:04:00.0", 0x1234, 0x5679, "card", {"5f08-5f0f", "0280-0294"}}}},
                  std::nullopt,
                  std::nullopt,
                  false},
        OwnerCase{"ABoundPiix4FunctionOwnsTheHostWhateverItsBase",
                  {.pci = {{"0000:00:14.0", 0x1022, 0x790B, "piix4_smbus", {}}}},
                  "piix4_smbus, PCI 0000:00:14.0 1022:790b",
                  std::nullopt,
                  true},
        OwnerCase{"AFreePiix4FunctionIsEvidenceOnly",
                  {.pci = {kFreePiix4}},
                  std::nullopt,
                  std::nullopt,
                  true},
        OwnerCase{"AnAdapterAtTheHostsBase",
                  {.adapters = {{3, "SMBus PIIX4 adapter at 5F00"}}},
                  "i2c-3, SMBus PIIX4 adapter at 5F00",
                  std::nullopt,
                  false},
        OwnerCase{"AnAdapterAtAnotherBase",
                  {.adapters = {{0, "SMBus PIIX4 adapter port 0 at 0b00"}}},
                  std::nullopt,
                  std::nullopt,
                  false},
        OwnerCase{"IoportsAsRootShowTheClaims",
                  {.ioports = kIoportsAsRoot},
                  "piix4_smbus, /proc/ioports 5f00-5f07",
                  "nct6775, /proc/ioports 0295-0296",
                  false},
        // Addresses hidden: a claim that nothing places cannot be ruled out.
        OwnerCase{"IoportsAsAUserShowNothing",
                  {.ioports = kIoportsAsAUser},
                  HiddenClaim("nct6775"),
                  HiddenClaim("nct6775"),
                  false},
        OwnerCase{"IoportsAsAUserWithEveryClaimPlaced",
                  {.pci = {{"0000:00:07.1", 0x8086, 0x7111, "ata_piix", {"f000-f00f"}}},
                   .ioports = kIoportsAsAUserAllPlaced,
                   .ttys = {{"ttyS0", "0x3F8"}, {"ttyS1", "0x2F8"}}},
                  std::nullopt,
                  std::nullopt,
                  false},
        OwnerCase{"IoportsAsAUserASerialPortNotPlaced",
                  {.pci = {{"0000:00:07.1", 0x8086, 0x7111, "ata_piix", {"f000-f00f"}}},
                   .ioports = kIoportsAsAUserAllPlaced},
                  HiddenClaim("serial"),
                  HiddenClaim("serial"),
                  false},
        OwnerCase{"IoportsAsAUserAnIt87NumberedElsewhere",
                  {.platform = {{"it87.2576", "it87"}}, .ioports = kIoportsAsAUserIt87},
                  HiddenClaim("it87"),
                  HiddenClaim("it87"),
                  false},
        // A directory where /proc/ioports should be opens, but cannot be read.
        OwnerCase{"IoportsUnreadable",
                  {.unreadable = {"proc/ioports/"}},
                  "unseen: /proc/ioports could not be read (Is a directory), so an owner there "
                  "cannot be ruled out; an administrator can let every user read it again, as "
                  "the kernel has it by default",
                  "unseen: /proc/ioports could not be read (Is a directory), so an owner there "
                  "cannot be ruled out; an administrator can let every user read it again, as "
                  "the kernel has it by default",
                  false},
        // A directory that cannot be read may hold the owner; one seen
        // elsewhere is still named first.
        OwnerCase{"UnreadablePlatformDevices",
                  {.unreadable = {"sys/bus/platform/devices"}},
                  std::nullopt,
                  UnreadableDirectory("/sys/bus/platform/devices"),
                  false},
        OwnerCase{"UnreadablePciDevices",
                  {.unreadable = {"sys/bus/pci/devices"}},
                  UnreadableDirectory("/sys/bus/pci/devices"),
                  UnreadableDirectory("/sys/bus/pci/devices"),
                  false},
        OwnerCase{"UnreadableAdaptersBesideAnOwnerSeen",
                  {.adapters = {{3, "SMBus PIIX4 adapter at 5F00"}},
                   .ioports = kIoportsAsRoot,
                   .unreadable = {"sys/class/i2c-adapter", "sys/class/hwmon"}},
                  "i2c-3, SMBus PIIX4 adapter at 5F00",
                  "nct6775, /proc/ioports 0295-0296",
                  false},
        OwnerCase{"IoportsReservationsClaimNothing",
                  {.ioports = kIoportsReservationsOnly},
                  std::nullopt,
                  std::nullopt,
                  false}),
    [](const auto& info) { return info.param.name; });

TEST(Piix4Functions, AreExactlyTheOnesI2cPiix4Lists) {
    // Vendor and device are matched as a pair: 0x790B counts under both 0x1022 and 0x1D94, while
    // 0x790E under 0x1022 does not. Adding an id to the code without adding it here goes unnoticed
    // unless it is among the neighbours below.
    const std::pair<std::uint16_t, std::uint16_t> listed[] = {
        {0x8086, 0x7113}, {0x8086, 0x719B}, {0x1055, 0x9463}, {0x1002, 0x4353}, {0x1002, 0x4363},
        {0x1002, 0x4372}, {0x1002, 0x4385}, {0x1022, 0x780B}, {0x1022, 0x790B}, {0x1D94, 0x790B},
        {0x1166, 0x0200}, {0x1166, 0x0201}, {0x1166, 0x0203}, {0x1166, 0x0205}, {0x1166, 0x0408},
    };
    // Their neighbours: the same chips' other functions, Intel's other SMBus hosts.
    const std::pair<std::uint16_t, std::uint16_t> others[] = {
        {0x8086, 0x7110}, {0x8086, 0xA323}, {0x8086, 0x7A23}, {0x1022, 0x790E},
        {0x1002, 0x4384}, {0x1166, 0x0211}, {0x10DE, 0x0752},
    };
    for (const auto& [vendor, device] : listed) {
        SCOPED_TRACE(::testing::Message() << std::hex << vendor << ":" << device);
        ScratchDirectory scratch;
        // Deriving from the fixture gives access to its protected LayPci, and the constructor lays
        // the single function. The object is new on each pass, so its scratch tree holds one
        // function at a time and an earlier one cannot make a later check pass.
        struct Lay : SysfsFixture {
            explicit Lay(std::uint16_t v, std::uint16_t d) {
                // No driver is bound, so the ids alone have to be enough.
                LayPci({"0000:00:01.0", v, d, nullptr, {}});
            }
            bool Has() { return kelvane::hw::road::HasPiix4Function(root_); }
        } machine(vendor, device);
        EXPECT_TRUE(machine.Has());
    }
    for (const auto& [vendor, device] : others) {
        SCOPED_TRACE(::testing::Message() << std::hex << vendor << ":" << device);
        struct Lay : SysfsFixture {
            explicit Lay(std::uint16_t v, std::uint16_t d) {
                LayPci({"0000:00:01.0", v, d, nullptr, {}});
            }
            bool Has() { return kelvane::hw::road::HasPiix4Function(root_); }
        } machine(vendor, device);
        // Finding one of these by mistake would let the raw road write to ports 0x5F00-0x5F05 on a
        // machine that has no such host there.
        EXPECT_FALSE(machine.Has());
    }
}

// An address a kernel driver holds, on the kernel road: forced after EBUSY,
// with one line naming the driver that sysfs shows at the client.
TEST(KernelRoadHeldAddress, IsForcedWithALineNamingItsDriver) {
    // The second pass has no client in sysfs: the address is held all the same, and the line then
    // leaves the name out instead of guessing one.
    for (const bool driverShown : {true, false}) {
        SCOPED_TRACE(driverShown ? "lm75 bound at 0-004c" : "no client in sysfs");
        // Hides the Machine declared above inside this block. The braces passed to LaySysfs still
        // make the outer one, since that is the type of its parameter.
        struct Machine : SysfsFixture {
            const fs::path& root() const { return root_; }
            void Lay(bool driverShown) {
                LaySysfs({.adapters = {{0, kPiix4}}});
                if (driverShown) {
                    fs::create_directories(root_ / "sys/bus/i2c/drivers/lm75");
                    Link(root_ / "sys/bus/i2c/devices/0-004c/driver",
                         "../../../bus/i2c/drivers/lm75");
                }
            }
        } machine;
        machine.Lay(driverShown);
        FakeI2cDev kernel;
        kernel.SetOpen("/dev/i2c-0", 0);
        kernel.HoldAddress(0x4C);
        // The reply is one 16-bit word. Its low byte 0x19 is what data 0 at 0x5F05 has to give
        // below, 25 degrees.
        kernel.Reply(true, 0x4C, 0x00, 0x0019);
        std::ostringstream err;
        // Just the root and the fake kernel are set, because the adapter settles the road and
        // neither the keeper nor the lock comes into it. The empty choice passed below is the
        // default, --bus=auto.
        kelvane::hw::road::RoadSystem system;
        system.root = machine.root();
        system.i2c = &kernel;
        Road road = kelvane::hw::road::ChooseRoad({}, {kLm78, kHost}, "kelvane", system, err);
        ASSERT_EQ(road.kind, Kind::kKernel);
        // Two whole reads, but the text compared at the end holds one line, so the notice must be
        // given once and not at each read.
        for (int i = 0; i < 2; ++i) {
            // The chip's address moved up one bit with the read bit set: 0x4C * 2 + 1 = 0x99.
            road.backend->WritePortByte(0x5F04, 0x99);
            road.backend->WritePortByte(0x5F03, 0x00);
            // Writing the control register starts the transfer, so it comes after the address and
            // the command. The 0x4C here is the start bit with the word data protocol; that it
            // equals the chip's address is chance.
            road.backend->WritePortByte(0x5F02, 0x4C);
            // 0x02 alone is the host's sign that the transfer ended without an error bit. The
            // value is written back next, which clears the latched bit before the second pass.
            EXPECT_EQ(road.backend->ReadPortByte(0x5F00), 0x02);
            road.backend->WritePortByte(0x5F00, 0x02);
            EXPECT_EQ(road.backend->ReadPortByte(0x5F05), 0x19);
        }
        EXPECT_EQ(err.str(), std::string("kelvane: a kernel driver") +
                                 (driverShown ? " (lm75)" : "") +
                                 " holds 0x4C on /dev/i2c-0; reading it anyway (I2C_SLAVE_FORCE, "
                                 "as i2cget -f does): a read through a command byte changes "
                                 "nothing the driver relies on.\n");
    }
}

// The raw road while it runs: a driver that takes a range is seen at the
// next of the monitor's transactions on it a second or more after the last
// look, and that range answers no more.
class WatchedRoad : public ::testing::Test, protected SysfsFixture {
protected:
    // Lays what the direct road needs besides the grant: a PIIX4 function with no driver, and a
    // directory for the lock.
    WatchedRoad() {
        LaySysfs({.pci = {kFreePiix4}});
        fs::create_directories(root_ / "run/lock");
    }

    // Unlike RoadChoice::Choose this lays nothing, so a test can change the tree between two
    // starts and choose again. The empty choice is --bus=auto, and the grant lets it go on to the
    // ports.
    Road Choose() {
        const kelvane::hw::road::RoadSystem system{.root = root_,
                                                   .lockDirectory = root_ / "run/lock",
                                                   .i2c = &kernel_,
                                                   .keeper = {.io = &io_},
                                                   .rawIoGranted = true};
        return kelvane::hw::road::ChooseRoad({}, {kLm78, kHost}, "kelvane", system, err_);
    }

    // The monitor's two kinds of transaction, their first writes at least.
    static void IsaRead(kelvane::io::PortBackend& ports) {
        // The index port selects the register and the data port gives its value, so one call makes
        // two accesses. The tests count on that number.
        ports.WritePortByte(0x295, 0x27);
        ports.ReadPortByte(0x296);
    }
    // The address is set and the status read, again two accesses. The control register is not
    // written, so no transfer starts.
    static void SmbusStart(kelvane::io::PortBackend& ports) {
        ports.WritePortByte(0x5F04, 0x5B);
        ports.ReadPortByte(0x5F00);
    }
    // Counts what reached the ports through the keeper, whose port access is io_. Sleeps are left
    // out, so the number depends on reads and writes alone.
    std::size_t Accesses() const {
        std::size_t count = 0;
        for (const PortEvent& event : io_.Events()) count += event.kind != PortEvent::kSleep;
        return count;
    }

    // Moved by hand in the tests, so the one-second limit between looks is met to the millisecond
    // without waiting. It is declared before clock_, whose function reads it.
    kelvane::base::SteadyTime now_{};
    kelvane::base::ScopedSteadyClock clock_{[this] { return now_; }};
    FakeI2cDev kernel_;
    SharedPortIo io_;
    std::ostringstream err_;
};

// The pair taken ends the keeper too: code in this process could still
// drive the pair through the keeper's socket. So the host goes with it.
TEST_F(WatchedRoad, StopsTheLm78sPairOnceADriverTakesIt) {
    Road road = Choose();
    ASSERT_EQ(road.kind, Kind::kDirect) << err_.str();
    // The start has already said that the ports were taken; that line is dropped so that the
    // comparisons below see what the watch says and nothing else.
    err_.str("");
    kelvane::io::PortBackend& ports = *road.backend;
    IsaRead(ports);
    EXPECT_EQ(Accesses(), 2u);

    // The driver appears after the first transaction, so the look at the start could not have
    // found it.
    LayPlatform({"nct6775.656", "nct6775"});
    now_ += std::chrono::milliseconds(999);
    IsaRead(ports);  // less than a second since the last look: not looked at again
    EXPECT_EQ(Accesses(), 4u);
    EXPECT_EQ(err_.str(), "");
    // Signal 0 sends nothing and just asks whether the process exists, so the keeper is still
    // running here although the driver is already bound.
    EXPECT_EQ(kill(road.keeper, 0), 0);

    // This makes exactly 1000 ms since the last look, the first moment at which another is due.
    // The transaction that triggers the look must itself be held back, so the count stays at 4.
    now_ += std::chrono::milliseconds(1);
    IsaRead(ports);
    IsaRead(ports);
    EXPECT_EQ(Accesses(), 4u);  // nothing more of the pair reaches the keeper
    const std::string line =
        "kelvane: a kernel driver now owns the LM78's I/O ports 0x295-0x296 (nct6775, platform "
        "device nct6775.656); the port keeper is ended, leaving them and the SMBus host alone "
        "from now on, so neither chip answers.";
    EXPECT_EQ(err_.str(), line + "\n");
    // With the range closed, a read gives all ones, as a port does that nothing answers.
    EXPECT_EQ(ports.ReadPortByte(0x296), 0xFF);
    EXPECT_EQ(ports.NoAnswerReason(kelvane::io::Chip::kLm78), line);
    EXPECT_EQ(ports.NoAnswerReason(kelvane::io::Chip::kLm75), line);
    // Killed and reaped before the transaction that saw the owner went on.
    EXPECT_EQ(kill(road.keeper, 0), -1);
    EXPECT_EQ(errno, ESRCH);

    // The host has no owner of its own, but its ports were held by the same keeper, so it is
    // silent too.
    SmbusStart(ports);
    EXPECT_EQ(Accesses(), 4u);
}

// In user mode /proc/ioports hides its addresses: a Super-I/O driver that
// shows there only by name is refused at start, and, loaded mid-run, ends
// the keeper at the next look.
TEST_F(WatchedRoad, AClaimSeenOnlyByNameIsRefusedAtStartAndEndsTheKeeperMidRun) {
    fs::create_directories(root_ / "proc");
    // Opening for reading and writing with truncation fails when the file is missing, so the empty
    // file below has to be made first.
    const auto ioports = [&](const char* text) {
        // Rewritten in place, as the kernel's file is one file for the run.
        std::fstream(root_ / "proc/ioports", std::ios::in | std::ios::out | std::ios::trunc)
            << text;
    };
    std::ofstream(root_ / "proc/ioports") << "";
    // dma1 is one of the PC's fixed devices and can be placed without an address. it87 cannot, so
    // it might lie on either range, and both are named in the refusal.
    ioports("0000-0000 : PCI Bus 0000:00\n  0000-0000 : dma1\n  0000-0000 : it87\n");
    {
        // The block ends the refused road before the next start in the same tree.
        const Road refused = Choose();
        EXPECT_EQ(refused.kind, Kind::kNothing);
        EXPECT_EQ(err_.str(),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00, and a kernel driver "
                  "may own the SMBus host (\"it87\" in /proc/ioports, which shows where it sits "
                  "only to root, so it may be there; an administrator can let kelvane see it by "
                  "starting it with sudo (it gives up root once its port keeper holds the ports)) "
                  "and the LM78's I/O ports 0x295-0x296 (\"it87\" in /proc/ioports, which shows "
                  "where it sits only to root, so it may be there; an administrator can let "
                  "kelvane see it by starting it with sudo (it gives up root once its port keeper "
                  "holds the ports)), so the I/O ports are left alone; --bus=i2c-dev:N reads the "
                  "sensors through another adapter (i2cdetect -l lists them). Carrying on as if "
                  "no sensor answers.\n");
        // The refusal comes before any port is asked for, though the grant is there.
        EXPECT_TRUE(io_.Grants().empty());
    }

    // With the claim gone the same machine is free, so the second start takes the direct road; the
    // first refusal leaves nothing behind that would stop it.
    ioports("0000-0000 : PCI Bus 0000:00\n  0000-0000 : dma1\n");
    err_.str("");
    Road road = Choose();
    ASSERT_EQ(road.kind, Kind::kDirect) << err_.str();
    kelvane::io::PortBackend& ports = *road.backend;
    SmbusStart(ports);
    EXPECT_EQ(Accesses(), 2u);

    // Written over in place, so the descriptor the run has held since its start shows the new
    // claim.
    ioports("0000-0000 : PCI Bus 0000:00\n  0000-0000 : dma1\n  0000-0000 : it87\n");
    err_.str("");
    now_ += std::chrono::seconds(3);  // the next poll
    // This transaction is the one that looks: the three seconds are past the limit of one. The ISA
    // read after it finds the pair closed too, because the claim could be on either range, so the
    // count stays at 2.
    SmbusStart(ports);
    IsaRead(ports);
    EXPECT_EQ(Accesses(), 2u);
    // The wording is "may now own" and not "now owns", since the claim is known by name alone.
    // Just the beginning is compared; the rest repeats the explanation checked in full above.
    EXPECT_TRUE(
        err_.str().starts_with("kelvane: a kernel driver may now own the SMBus host "
                               "(\"it87\" in /proc/ioports"))
        << err_.str();
    // A claim that might be on the ports ends the keeper just as an owner that was seen does.
    EXPECT_EQ(kill(road.keeper, 0), -1);
}

// Here the owner shows as an I2C adapter and not as a platform device. Losing the host silences
// both chips, so one line serves as the reason for the LM78 and the LM75.
TEST_F(WatchedRoad, StopsTheHostOnceAnAdapterForItAppears) {
    Road road = Choose();
    ASSERT_EQ(road.kind, Kind::kDirect) << err_.str();
    err_.str("");
    kelvane::io::PortBackend& ports = *road.backend;
    SmbusStart(ports);
    // Added to the tree the constructor laid. This machine names no PCI function, so the link to
    // the free one is not made a second time.
    LaySysfs({.adapters = {{5, kPiix4}}});
    now_ += std::chrono::seconds(3);  // the next poll
    // Address, command and control together would be a complete start of a transfer. The count of
    // 2 below, all from the first call, shows that no write of the sequence got through, not even
    // the one that triggered the look.
    SmbusStart(ports);
    ports.WritePortByte(0x5F03, 0x27);
    ports.WritePortByte(0x5F02, 0x48);
    // Data 0 reads as all ones and not as a byte left over from an earlier transfer.
    EXPECT_EQ(ports.ReadPortByte(0x5F05), 0xFF);
    EXPECT_EQ(Accesses(), 2u);
    const std::string line =
        "kelvane: a kernel driver now owns the SMBus host (i2c-5, SMBus PIIX4 adapter at 5f00); "
        "leaving its I/O ports 0x5F00-0x5F05 alone from now on, so neither chip answers.";
    EXPECT_EQ(err_.str(), line + "\n");
    EXPECT_EQ(ports.NoAnswerReason(kelvane::io::Chip::kLm78), line);
    EXPECT_EQ(ports.NoAnswerReason(kelvane::io::Chip::kLm75), line);
}

}  // namespace
