// SPDX-License-Identifier: MIT
#pragma once
// A made-up hwmon tree for the real libsensors: a child process with a
// mount namespace of its own, where /sys/class, /sys/devices and /sys/bus
// are empty (tmpfs) and hold only what a test lays out, as the kernel's
// drivers lay it out (the hwmon class device under its parent device, its
// `name` and tempN_ files, `device`, `subsystem` and `driver` links), and
// where the sensors configuration is the test's (/etc/sensors3.conf empty,
// /etc/sensors.d empty unless given). Needs root (CAP_SYS_ADMIN).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::testing {

struct SysfsTemp {
    int number;                              // N of tempN_
    std::optional<int> millidegrees;         // tempN_input; none: no input file
    std::string label = {};                  // tempN_label, when not empty
    std::optional<int> type = std::nullopt;  // tempN_type
};

class SysfsTree {
public:
    // A platform device ("coretemp.0", "nct6775.656") bound to `driver`.
    std::filesystem::path Platform(const std::string& name, const std::string& device,
                                   const std::string& driver, const std::vector<SysfsTemp>& temps);
    // A PCI function ("0000:00:18.3").
    std::filesystem::path Pci(const std::string& name, const std::string& function,
                              const std::string& driver, const std::vector<SysfsTemp>& temps);
    // An ACPI device ("LNXTHERM:00").
    std::filesystem::path Acpi(const std::string& name, const std::string& device,
                               const std::vector<SysfsTemp>& temps);
    // An i2c adapter i2c-N under a PCI function, and a client on it.
    void I2cAdapter(int number, const std::string& name, const std::string& function);
    std::filesystem::path I2c(int adapter, int address, const std::string& name,
                              const std::string& driver, const std::vector<SysfsTemp>& temps);
    // A file in /etc/sensors.d.
    void SensorsConfig(const std::string& file, const std::string& text);

    // The class device's directory of the device with that name attribute.
    std::filesystem::path Hwmon(int number) const;

private:
    std::filesystem::path Hwmon(const std::filesystem::path& device, const std::string& name,
                                const std::string& subsystem, const std::string& driver,
                                const std::vector<SysfsTemp>& temps);
    int next_ = 0;
};

void WriteFile(const std::filesystem::path& file, const std::string& text);

struct PrivateRun {
    bool skipped = false;  // no namespace could be made (not root?): why
    std::string skipReason;
    std::string output;  // what the body returned
    bool ok = false;     // the child ran the body and exited normally
};

// Puts the calling process (single-threaded) into a mount namespace of its
// own with the empty sysfs and configuration above; an error names the step.
std::string EnterPrivateSysfs();

// Lays out the tree with `build`, then runs `body`, both in the child.
PrivateRun RunWithSysfs(const std::function<void(SysfsTree&)>& build,
                        const std::function<std::string()>& body);

// Runs a command line through /bin/sh in the child, stdout and stderr
// together, with its exit status on a last line "exit N".
std::string RunCommand(const std::string& command);

}  // namespace kelvane::testing
