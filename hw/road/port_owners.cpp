// SPDX-License-Identifier: MIT
#include "hw/road/port_owners.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace kelvane::hw::road {
namespace {

namespace fs = std::filesystem;

// Searches what the kernel publishes for a driver that holds a range of I/O ports, and gives the
// first match as text. Small readers turn files, links and hex text into optional values, so an
// entry that is missing or does not parse is passed over and the search goes on. Above them sit
// finders, each with its own kind of evidence, and the public functions chain these in a fixed
// order and stop at the first answer. Nothing is cached between calls: a repeated call reads the
// files again and so sees drivers bound since.
struct PciId {
    std::uint16_t vendor, device;
};

// The functions the kernel's i2c-piix4 driver binds to: its piix4_ids
// table (drivers/i2c/busses/i2c-piix4.c), with the numbers of
// include/linux/pci_ids.h.
constexpr PciId kPiix4Functions[] = {
    {0x8086, 0x7113},  // Intel 82371AB PIIX4 (PCI_DEVICE_ID_INTEL_82371AB_3)
    {0x8086, 0x719B},  // Intel 82443MX (PCI_DEVICE_ID_INTEL_82443MX_3)
    {0x1055, 0x9463},  // EFAR SLC90E66 (PCI_DEVICE_ID_EFAR_SLC90E66_3)
    {0x1002, 0x4353},  // ATI IXP200 (PCI_DEVICE_ID_ATI_IXP200_SMBUS)
    {0x1002, 0x4363},  // ATI IXP300 (PCI_DEVICE_ID_ATI_IXP300_SMBUS)
    {0x1002, 0x4372},  // ATI IXP400 (PCI_DEVICE_ID_ATI_IXP400_SMBUS)
    {0x1002, 0x4385},  // ATI SB600/SB700/SB800 (PCI_DEVICE_ID_ATI_SBX00_SMBUS)
    {0x1022, 0x780B},  // AMD Hudson-2 (PCI_DEVICE_ID_AMD_HUDSON2_SMBUS)
    {0x1022, 0x790B},  // AMD FCH, KERNCZ (PCI_DEVICE_ID_AMD_KERNCZ_SMBUS)
    {0x1D94, 0x790B},  // Hygon, the same FCH (PCI_VENDOR_ID_HYGON)
    {0x1166, 0x0200},  // ServerWorks OSB4 (PCI_DEVICE_ID_SERVERWORKS_OSB4)
    {0x1166, 0x0201},  // ServerWorks CSB5 (PCI_DEVICE_ID_SERVERWORKS_CSB5)
    {0x1166, 0x0203},  // ServerWorks CSB6 (PCI_DEVICE_ID_SERVERWORKS_CSB6)
    {0x1166, 0x0205},  // ServerWorks HT-1000 (PCI_DEVICE_ID_SERVERWORKS_HT1000SB)
    {0x1166, 0x0408},  // ServerWorks HT-1100 (PCI_DEVICE_ID_SERVERWORKS_HT1100LD)
};

// IORESOURCE_IO, in the flags of a PCI resource line.
constexpr unsigned long long kIoResource = 0x100;

bool Overlaps(unsigned long long first, unsigned long long last, direct::PortRange range) {
    // Both ends are inclusive, hence the minus one: a range of 8 ports from 0x5F00 ends at 0x5F07,
    // so a claim starting at 0x5F07 overlaps and one at 0x5F08 does not.
    const unsigned long long rangeLast = range.first + range.count - 1;
    return first <= rangeLast && range.first <= last;
}

// An empty file gives no value, while a blank first line gives an empty string; the line loses its
// trailing whitespace.
std::optional<std::string> FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// An owner we cannot rule out, because `what` could not be read.
PortOwner Unreadable(const fs::path& what, int error) {
    return {what.string() + " could not be read (" + std::strerror(error) +
                "), so an owner there cannot be ruled out; an administrator can let every user "
                "read it again, as the kernel has it by default",
            false};
}

// The entries of a directory, sorted, so that the first owner is always the
// same one. A directory that is not there holds nothing (no such bus); one
// that cannot be read may hold an owner, which `unseen` then says.
std::vector<fs::path> Entries(const fs::path& root, const char* directory,
                              std::optional<PortOwner>& unseen) {
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator it(root / directory, error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    if (error && error != std::errc::no_such_file_or_directory && !unseen) {
        unseen = Unreadable(fs::path("/") / directory, error.value());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The name of the driver bound to a device directory, when one is.
std::optional<std::string> BoundDriver(const fs::path& device) {
    std::error_code error;
    // The link is read, not followed, and the last part of its target is the driver's name: a
    // target ending in "drivers/nct6775" gives "nct6775".
    const fs::path target = fs::read_symlink(device / "driver", error);
    if (error) return std::nullopt;
    return target.filename().string();
}

// Accepts hex with or without the 0x prefix, but the whole text has to be digits: "0x1022" gives
// 0x1022, while "0x", "5f00 " and a value too big for 64 bits give nothing.
std::optional<unsigned long long> Hex(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The address an i2c adapter's name ends with: "SMBus PIIX4 adapter at 5f00".
std::optional<unsigned long long> AdapterBase(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The last " at " counts, so an earlier one inside the name does no harm; the 4 added below is
    // its length. A name whose tail is not pure hex gives no address.
    const std::size_t at = lower.rfind(" at ");
    if (at == std::string::npos) return std::nullopt;
    return Hex(std::string_view(lower).substr(at + 4));
}

// The first owner seen, else the first that could not be ruled out.
struct Finding {
    std::optional<PortOwner> owner;
    std::optional<PortOwner> unseen;
    std::optional<PortOwner> Result() const { return owner ? owner : unseen; }
};

std::optional<std::string> AdapterOwner(const fs::path& root, direct::PortRange range,
                                        std::optional<PortOwner>& unseen) {
    for (const char* directory : {"sys/bus/i2c/devices", "sys/class/i2c-adapter"}) {
        for (const fs::path& adapter : Entries(root, directory, unseen)) {
            const std::string entry = adapter.filename().string();
            if (!entry.starts_with("i2c-")) continue;
            const std::optional<std::string> name = FirstLine(adapter / "name");
            if (!name) continue;
            const std::optional<unsigned long long> base = AdapterBase(*name);
            if (base && Overlaps(*base, *base, range)) return entry + ", " + *name;
        }
    }
    return std::nullopt;
}

struct PciFunction {
    std::string address;  // 0000:00:14.0
    PciId id;
    std::optional<std::string> driver;
    fs::path directory;
};

std::vector<PciFunction> PciFunctions(const fs::path& root, std::optional<PortOwner>& unseen) {
    std::vector<PciFunction> functions;
    for (const fs::path& device : Entries(root, "sys/bus/pci/devices", unseen)) {
        const std::optional<std::string> vendor = FirstLine(device / "vendor");
        const std::optional<std::string> id = FirstLine(device / "device");
        const std::optional<unsigned long long> v = vendor ? Hex(*vendor) : std::nullopt;
        const std::optional<unsigned long long> d = id ? Hex(*id) : std::nullopt;
        if (!v || !d) continue;
        functions.push_back({device.filename().string(),
                             {static_cast<std::uint16_t>(*v), static_cast<std::uint16_t>(*d)},
                             BoundDriver(device),
                             device});
    }
    return functions;
}

bool IsPiix4(const PciId& id) {
    return std::any_of(std::begin(kPiix4Functions), std::end(kPiix4Functions), [&](const PciId& f) {
        return f.vendor == id.vendor && f.device == id.device;
    });
}

// A bound function whose I/O BARs ("start end flags" lines, in hex) cover
// any of `range`. A bound function whose BARs cannot be read may.
std::optional<std::string> PciBarOwner(const std::vector<PciFunction>& functions,
                                       direct::PortRange range, std::optional<PortOwner>& unseen) {
    for (const PciFunction& function : functions) {
        if (!function.driver) continue;
        const fs::path resource = function.directory / "resource";
        errno = 0;
        std::ifstream in(resource);
        if (!in && !unseen) {
            unseen = Unreadable("/sys/bus/pci/devices/" + function.address + "/resource",
                                errno != 0 ? errno : EACCES);
        }
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string start, end, flags;
            if (!(fields >> start >> end >> flags)) continue;
            const auto first = Hex(start), last = Hex(end), bits = Hex(flags);
            if (!first || !last || !bits || (*bits & kIoResource) == 0 || *last < *first) continue;
            if (Overlaps(*first, *last, range)) {
                char bar[48];
                std::snprintf(bar, sizeof bar, "I/O 0x%llX-0x%llX", *first, *last);
                return *function.driver + ", PCI " + function.address + " " + bar;
            }
        }
    }
    return std::nullopt;
}

// No address is compared here: a driver bound to a listed id is enough. The id is written as sysfs
// users know it, for example "1022:790b".
std::optional<std::string> BoundPiix4Owner(const std::vector<PciFunction>& functions) {
    for (const PciFunction& function : functions) {
        if (!function.driver || !IsPiix4(function.id)) continue;
        char id[16];
        std::snprintf(id, sizeof id, "%04x:%04x", function.id.vendor, function.id.device);
        return *function.driver + ", PCI " + function.address + " " + id;
    }
    return std::nullopt;
}

// What only the kernel's bookkeeping is, not a driver's claim: the buses'
// windows, reservations, and PCI BARs named after their device (a bound
// driver's claim shows as an entry under it).
bool ClaimsNothing(std::string_view name) {
    // The match is on the start of the name and respects case, so "PCI Bus 0000:00" is passed over
    // and the search goes on to the entries nested under it.
    for (const char* prefix : {"PCI Bus", "PCI CardBus", "PCI conf", "pnp ", "reserved"}) {
        if (name.starts_with(prefix)) return true;
    }
    // dddd:bb:dd.f
    return name.size() == 12 && name[4] == ':' && name[7] == ':' && name[10] == '.';
}

// Claims whose place is fixed whatever the board: the PC's own devices,
// which the kernel reserves at their architectural addresses (all below
// 0x100 but the VGA's 0x3C0), and the ACPI core's register blocks.
bool FixedPlace(std::string_view name) {
    for (const char* fixed : {"dma1", "pic1", "timer0", "timer1", "keyboard", "dma page reg",
                              "pic2", "dma2", "fpu", "rtc0", "rtc_cmos", "vga+"}) {
        if (name == fixed) return true;
    }
    return name.starts_with("ACPI ");
}

// Whether sysfs places the serial ports apart from `range`: each 8250
// port's base is in /sys/class/tty/ttyS*/port (eight registers from it).
bool SerialPortsApart(const fs::path& root, direct::PortRange range,
                      std::optional<PortOwner>& unseen) {
    std::optional<PortOwner> unreadable;
    bool any = false;
    for (const fs::path& tty : Entries(root, "sys/class/tty", unreadable)) {
        if (!tty.filename().string().starts_with("ttyS")) continue;
        const std::optional<std::string> port = FirstLine(tty / "port");
        const std::optional<unsigned long long> base = port ? Hex(*port) : std::nullopt;
        if (!base) {
            if (!unseen)
                unseen = Unreadable("/sys/class/tty/" + tty.filename().string() + "/port", EACCES);
            return false;
        }
        if (*base != 0 && Overlaps(*base, *base + 7, range)) return false;
        any = true;
    }
    if (unreadable) {
        if (!unseen) unseen = unreadable;
        return false;
    }
    return any;
}

// Whether sysfs places a claim of /proc/ioports, whose addresses are
// hidden, apart from `range`: the kernel's fixed reservations, a bound PCI
// function's driver (its I/O BARs were looked at already), the serial
// ports. A platform or hwmon device's number is no such place: it need
// not be its driver's base.
bool PlacedApart(const fs::path& root, std::string_view name, direct::PortRange range,
                 const std::vector<PciFunction>& functions, std::optional<PortOwner>& unseen) {
    if (FixedPlace(name)) return true;
    if (name == "serial") return SerialPortsApart(root, range, unseen);
    return std::any_of(functions.begin(), functions.end(),
                       [&](const PciFunction& f) { return f.driver && *f.driver == name; });
}

// Whether a device directory's name is "<anything>.<isaBase in decimal>".
bool NumberedAfter(const std::string& name, std::uint16_t isaBase) {
    // Base 0x290 is 656, so "nct6775.656" matches. The dot keeps "nct6775.1656" out, and the size
    // test refuses a bare ".656".
    const std::string suffix = "." + std::to_string(isaBase);
    return name.size() > suffix.size() && name.ends_with(suffix);
}

std::optional<std::string> PlatformOwner(const fs::path& root, std::uint16_t isaBase,
                                         std::optional<PortOwner>& unseen) {
    for (const fs::path& device : Entries(root, "sys/bus/platform/devices", unseen)) {
        const std::string name = device.filename().string();
        if (!NumberedAfter(name, isaBase)) continue;
        if (const std::optional<std::string> driver = BoundDriver(device)) {
            return *driver + ", platform device " + name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> HwmonOwner(const fs::path& root, std::uint16_t isaBase,
                                      std::optional<PortOwner>& unseen) {
    for (const fs::path& hwmon : Entries(root, "sys/class/hwmon", unseen)) {
        std::error_code error;
        const fs::path parent = fs::read_symlink(hwmon / "device", error);
        if (error || !NumberedAfter(parent.filename().string(), isaBase)) continue;
        if (!BoundDriver(hwmon / "device")) continue;
        const std::string label = FirstLine(hwmon / "name").value_or("a hwmon driver");
        return label + ", " + hwmon.filename().string() + " under " + parent.filename().string();
    }
    return std::nullopt;
}

std::optional<PortOwner> Seen(std::optional<std::string> name) {
    if (!name) return std::nullopt;
    return PortOwner{std::move(*name), true};
}

// The whole of a descriptor's file, from its start.
std::optional<std::string> ReadWhole(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

}  // namespace

PortOwners::PortOwners(fs::path root) : root_(std::move(root)) {
    ioports_ = open((root_ / "proc/ioports").c_str(), O_RDONLY | O_CLOEXEC);
    if (ioports_ < 0) ioportsError_ = errno;
}

PortOwners::~PortOwners() {
    if (ioports_ >= 0) close(ioports_);
}

// /proc/ioports: "  5f00-5f07 : piix4_smbus", nested by indentation. Its
// addresses are real only for a reader with CAP_SYS_ADMIN; for anyone else
// every one reads 0, and then each claim must be placed apart by sysfs.
std::optional<PortOwner> PortOwners::Ioports(direct::PortRange range) const {
    if (ioports_ < 0) {
        // Not there (a root without /proc): nothing to read; else it may hold an owner.
        if (ioportsError_ == ENOENT) return std::nullopt;
        return Unreadable("/proc/ioports", ioportsError_);
    }
    const std::optional<std::string> text = ReadWhole(ioports_);
    if (!text) return Unreadable("/proc/ioports", errno);
    std::optional<PortOwner> owner;
    std::vector<std::string> claims;
    bool realAddresses = false;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t dash = line.find('-');
        const std::size_t colon = line.find(" : ");
        if (dash == std::string::npos || colon == std::string::npos || dash > colon) continue;
        std::string_view first(line);
        first = first.substr(0, dash);
        first.remove_prefix(std::min(first.find_first_not_of(' '), first.size()));
        const std::string_view last = std::string_view(line).substr(dash + 1, colon - dash - 1);
        const std::string name = line.substr(colon + 3);
        const auto from = Hex(first), to = Hex(last);
        if (!from || !to) continue;
        realAddresses = realAddresses || *from != 0 || *to != 0;
        if (ClaimsNothing(name)) continue;
        claims.push_back(name);
        if (!owner && Overlaps(*from, *to, range)) {
            owner = PortOwner{
                name + ", /proc/ioports " + std::string(first) + "-" + std::string(last), true};
        }
    }
    if (realAddresses) return owner;

    std::optional<PortOwner> unseen;
    const std::vector<PciFunction> functions = PciFunctions(root_, unseen);
    for (const std::string& claim : claims) {
        if (PlacedApart(root_, claim, range, functions, unseen)) continue;
        return PortOwner{"\"" + claim +
                             "\" in /proc/ioports, which shows where it sits only to root, so "
                             "it may be there; an administrator can let kelvane see it by "
                             "starting it with sudo (it gives up root once its port keeper "
                             "holds the ports)",
                         false};
    }
    return unseen;
}

std::optional<PortOwner> PortOwners::Host(direct::PortRange host) const {
    Finding found;
    if ((found.owner = Seen(AdapterOwner(root_, host, found.unseen)))) return found.owner;
    const std::vector<PciFunction> functions = PciFunctions(root_, found.unseen);
    if ((found.owner = Seen(PciBarOwner(functions, host, found.unseen)))) return found.owner;
    if ((found.owner = Seen(BoundPiix4Owner(functions)))) return found.owner;
    const std::optional<PortOwner> listed = Ioports(host);
    if (listed && listed->seen) return listed;
    if (!found.unseen) found.unseen = listed;
    return found.Result();
}

std::optional<PortOwner> PortOwners::Lm78Pair(direct::PortRange pair, std::uint16_t isaBase) const {
    Finding found;
    if ((found.owner = Seen(PlatformOwner(root_, isaBase, found.unseen)))) return found.owner;
    if ((found.owner = Seen(HwmonOwner(root_, isaBase, found.unseen)))) return found.owner;
    const std::vector<PciFunction> functions = PciFunctions(root_, found.unseen);
    if ((found.owner = Seen(PciBarOwner(functions, pair, found.unseen)))) return found.owner;
    const std::optional<PortOwner> listed = Ioports(pair);
    if (listed && listed->seen) return listed;
    if (!found.unseen) found.unseen = listed;
    return found.Result();
}

bool PortOwners::HasPiix4Function() const {
    std::optional<PortOwner> unseen;
    const std::vector<PciFunction> functions = PciFunctions(root_, unseen);
    return std::any_of(functions.begin(), functions.end(),
                       [](const PciFunction& f) { return IsPiix4(f.id); });
}

std::optional<PortOwner> HostOwner(const fs::path& root, direct::PortRange host) {
    return PortOwners(root).Host(host);
}

std::optional<PortOwner> Lm78PairOwner(const fs::path& root, direct::PortRange pair,
                                       std::uint16_t isaBase) {
    return PortOwners(root).Lm78Pair(pair, isaBase);
}

bool HasPiix4Function(const fs::path& root) { return PortOwners(root).HasPiix4Function(); }

std::optional<std::string> ClientDriver(const fs::path& root, int adapter, std::uint8_t address) {
    char client[32];
    // Sysfs names a client by decimal bus and four hex digits: adapter 1 and address 0x2D give
    // "1-002d".
    std::snprintf(client, sizeof client, "%d-%04x", adapter, address);
    return BoundDriver(root / "sys/bus/i2c/devices" / client);
}

}  // namespace kelvane::hw::road
