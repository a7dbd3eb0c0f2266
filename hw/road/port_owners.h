// SPDX-License-Identifier: MIT
#pragma once
// Who the kernel says owns the program's I/O ports, and whether there is a
// PIIX4-family SMBus host to drive at all: read under a root directory (the
// machine's "/", or a fixture), from what any user may read. The raw road
// asks before it touches a port, and again while it runs.
//
// An owner is named as the refusal line names it: the driver, then where
// it was seen, e.g. "nct6775, platform device nct6775.656" or
// "i2c-1, SMBus PIIX4 adapter at 5f00".
//
// What cannot be seen fails closed: a directory of sysfs that cannot be
// read, or /proc/ioports with its addresses hidden (the kernel shows them
// only to CAP_SYS_ADMIN, which a program granted cap_sys_rawio never has)
// and a claim in it that sysfs does not place elsewhere, is an owner that
// cannot be ruled out. Its name then says what could not be read and how
// an administrator lets the program see it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hw/direct/port_io.h"

namespace kelvane::hw::road {

struct PortOwner {
    PortOwner(std::string name, bool seen = true) : name(std::move(name)), seen(seen) {}
    PortOwner(const char* name) : PortOwner(std::string(name)) {}

    std::string name;
    // False: not seen, only not ruled out; `name` says what could not be read.
    bool seen = true;
    // "owns", or "may own" for one not ruled out.
    const char* Owns() const { return seen ? "owns" : "may own"; }
    friend bool operator==(const PortOwner&, const PortOwner&) = default;
};

// The machine's owners, looked at under one root for the whole run: the
// start and every later look see the same facts. /proc/ioports is opened
// once, here, because the kernel decides whether to show its addresses by
// the credentials of whoever opened it (a root start keeps seeing them
// after giving up root).
class PortOwners {
public:
    explicit PortOwners(std::filesystem::path root);
    ~PortOwners();
    PortOwners(const PortOwners&) = delete;
    PortOwners& operator=(const PortOwners&) = delete;

    std::optional<PortOwner> Host(direct::PortRange host) const;
    std::optional<PortOwner> Lm78Pair(direct::PortRange pair, std::uint16_t isaBase) const;
    bool HasPiix4Function() const;
    const std::filesystem::path& root() const { return root_; }

private:
    std::optional<PortOwner> Ioports(direct::PortRange range) const;

    std::filesystem::path root_;
    int ioports_ = -1;  // root/proc/ioports, or -1 (errno in ioportsError_)
    int ioportsError_ = 0;
};

// The first owner found of the SMBus host's ports `host`:
//   - an i2c adapter whose name gives an address in them ("... at 5f00");
//   - a bound PCI function with an I/O BAR over them;
//   - a bound PIIX4-family SMBus function, whatever its base: its driver
//     drives the board's one such host;
//   - an entry of /proc/ioports over them, where it shows real addresses;
//     where it hides them, any claim in it that sysfs does not place.
std::optional<PortOwner> HostOwner(const std::filesystem::path& root, direct::PortRange host);

// The first owner found of the LM78's index/data pair `pair`, of the chip
// at ISA base `isaBase`:
//   - a bound platform device numbered after that base ("*.656", whatever
//     the driver: nct6775, it87, w83627ehf, lm78, ...);
//   - a hwmon device whose parent is such a device;
//   - a bound PCI function with an I/O BAR over the pair;
//   - an entry of /proc/ioports over it, as for the host.
std::optional<PortOwner> Lm78PairOwner(const std::filesystem::path& root, direct::PortRange pair,
                                       std::uint16_t isaBase);

// Whether the PCI bus has a function the kernel's i2c-piix4 driver would
// drive (its vendor:device in that driver's list): the only evidence that
// a PIIX4-style host may answer at its ports.
bool HasPiix4Function(const std::filesystem::path& root);

// The driver bound to the client at `address` on adapter N
// (/sys/bus/i2c/devices/N-00AA/driver), when there is one.
std::optional<std::string> ClientDriver(const std::filesystem::path& root, int adapter,
                                        std::uint8_t address);

}  // namespace kelvane::hw::road
