// SPDX-License-Identifier: MIT
#include "hw/road/port_owners.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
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

// The entries of a directory, sorted, so that the first owner is always the same one.
std::vector<fs::path> Entries(const fs::path& directory) {
    std::vector<fs::path> entries;
    std::error_code error;
    // A directory that cannot be opened gives an empty list, and an error on the way ends the walk
    // with the entries read so far.
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        entries.push_back(it->path());
    }
    // The order is by text, not by number: "i2c-10" comes before "i2c-2".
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

std::optional<std::string> AdapterOwner(const fs::path& root, direct::PortRange range) {
    for (const char* directory : {"sys/bus/i2c/devices", "sys/class/i2c-adapter"}) {
        for (const fs::path& adapter : Entries(root / directory)) {
            const std::string entry = adapter.filename().string();
            if (!entry.starts_with("i2c-")) continue;
            const std::optional<std::string> name = FirstLine(adapter / "name");
            if (!name) continue;
            const std::optional<unsigned long long> base = AdapterBase(*name);
            // The name tells a base but no length, so the adapter is tested as a single port: it
            // matches when its base lies inside the range.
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

// Unbound functions are kept, with an empty driver, because HasPiix4Function needs them; the
// finders that look for an owner skip them. A function without two readable ids is left out.
std::vector<PciFunction> PciFunctions(const fs::path& root) {
    std::vector<PciFunction> functions;
    for (const fs::path& device : Entries(root / "sys/bus/pci/devices")) {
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

// A bound function whose I/O BARs ("start end flags" lines, in hex) cover any of `range`.
std::optional<std::string> PciBarOwner(const std::vector<PciFunction>& functions,
                                       direct::PortRange range) {
    for (const PciFunction& function : functions) {
        if (!function.driver) continue;
        std::ifstream in(function.directory / "resource");
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string start, end, flags;
            if (!(fields >> start >> end >> flags)) continue;
            const auto first = Hex(start), last = Hex(end), bits = Hex(flags);
            // The flag test keeps memory BARs out, whose addresses are not port numbers, and also
            // unused slots, whose flags are all zero. A line with its end below its start is no
            // range.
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

// /proc/ioports: "  5f00-5f07 : piix4_smbus", nested by indentation. Its
// addresses are real only for root; for anyone else every one reads 0.
std::optional<std::string> IoportsOwner(const fs::path& root, direct::PortRange range) {
    std::ifstream in(root / "proc/ioports");
    std::optional<std::string> owner;
    bool realAddresses = false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t dash = line.find('-');
        const std::size_t colon = line.find(" : ");
        // A dash found after the separator belongs to the name, so such a line has no address
        // range.
        if (dash == std::string::npos || colon == std::string::npos || dash > colon) continue;
        std::string_view first(line);
        first = first.substr(0, dash);
        // On text of nothing but spaces the search returns npos; the min turns that into the full
        // length, which keeps remove_prefix within bounds.
        first.remove_prefix(std::min(first.find_first_not_of(' '), first.size()));
        const std::string_view last = std::string_view(line).substr(dash + 1, colon - dash - 1);
        const std::string name = line.substr(colon + 3);
        const auto from = Hex(first), to = Hex(last);
        if (!from || !to) continue;
        // One nonzero address on any line that parses shows that the file is readable in earnest,
        // so the loop runs to the end of the file even after an owner is found.
        realAddresses = realAddresses || *from != 0 || *to != 0;
        if (!owner && !ClaimsNothing(name) && Overlaps(*from, *to, range)) {
            owner = name + ", /proc/ioports " + std::string(first) + "-" + std::string(last);
        }
    }
    // With every address shown as 0, a match could come just from a range that includes port 0, so
    // the owner is dropped.
    return realAddresses ? owner : std::nullopt;
}

// Whether a device directory's name is "<anything>.<isaBase in decimal>".
bool NumberedAfter(const std::string& name, std::uint16_t isaBase) {
    // Base 0x290 is 656, so "nct6775.656" matches. The dot keeps "nct6775.1656" out, and the size
    // test refuses a bare ".656".
    const std::string suffix = "." + std::to_string(isaBase);
    return name.size() > suffix.size() && name.ends_with(suffix);
}

std::optional<std::string> PlatformOwner(const fs::path& root, std::uint16_t isaBase) {
    for (const fs::path& device : Entries(root / "sys/bus/platform/devices")) {
        const std::string name = device.filename().string();
        if (!NumberedAfter(name, isaBase)) continue;
        // A numbered device without a driver does not end the search, since another with the same
        // number may be bound.
        if (const std::optional<std::string> driver = BoundDriver(device)) {
            return *driver + ", platform device " + name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> HwmonOwner(const fs::path& root, std::uint16_t isaBase) {
    for (const fs::path& hwmon : Entries(root / "sys/class/hwmon")) {
        std::error_code error;
        // The device link's last part is the parent's name, which carries the base; the driver
        // check below then goes through the same link to the parent's own directory.
        const fs::path parent = fs::read_symlink(hwmon / "device", error);
        if (error || !NumberedAfter(parent.filename().string(), isaBase)) continue;
        if (!BoundDriver(hwmon / "device")) continue;
        const std::string label = FirstLine(hwmon / "name").value_or("a hwmon driver");
        return label + ", " + hwmon.filename().string() + " under " + parent.filename().string();
    }
    return std::nullopt;
}

}  // namespace

// The PCI functions are read once and serve two checks. The BAR check goes first, so an answer
// that names the ports is preferred to one that rests on the id alone.
std::optional<std::string> HostOwner(const fs::path& root, direct::PortRange host) {
    if (std::optional<std::string> owner = AdapterOwner(root, host)) return owner;
    const std::vector<PciFunction> functions = PciFunctions(root);
    if (std::optional<std::string> owner = PciBarOwner(functions, host)) return owner;
    if (std::optional<std::string> owner = BoundPiix4Owner(functions)) return owner;
    return IoportsOwner(root, host);
}

// The first two checks go by isaBase and the last two by the ports, so both arguments must
// describe the same chip.
std::optional<std::string> Lm78PairOwner(const fs::path& root, direct::PortRange pair,
                                         std::uint16_t isaBase) {
    if (std::optional<std::string> owner = PlatformOwner(root, isaBase)) return owner;
    if (std::optional<std::string> owner = HwmonOwner(root, isaBase)) return owner;
    if (std::optional<std::string> owner = PciBarOwner(PciFunctions(root), pair)) return owner;
    return IoportsOwner(root, pair);
}

// A function counts whether or not a driver is bound to it, unlike in HostOwner.
bool HasPiix4Function(const fs::path& root) {
    const std::vector<PciFunction> functions = PciFunctions(root);
    return std::any_of(functions.begin(), functions.end(),
                       [](const PciFunction& f) { return IsPiix4(f.id); });
}

std::optional<std::string> ClientDriver(const fs::path& root, int adapter, std::uint8_t address) {
    char client[32];
    // Sysfs names a client by decimal bus and four hex digits: adapter 1 and address 0x2D give
    // "1-002d".
    std::snprintf(client, sizeof client, "%d-%04x", adapter, address);
    return BoundDriver(root / "sys/bus/i2c/devices" / client);
}

}  // namespace kelvane::hw::road
