// SPDX-License-Identifier: MIT
#include "testing/private_sysfs.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace kelvane::testing {
namespace fs = std::filesystem;

// Builds sysfs device trees and runs test code against them in a forked child. The child first
// mounts empty tmpfs directories over the sysfs and sensors configuration paths, since the tree is
// written at the real absolute paths and must land there and not on the host's. A builder callback
// then fills the tree, with the per-bus methods all ending in one shared layout routine, and the
// body runs against the result. Its text returns to the parent through a pipe, and the exit code
// tells a skip from a failure or a success.
void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

namespace {

// Relative, as the kernel makes its links.
void Link(const fs::path& target, const fs::path& link) {
    // Both paths are absolute, and the target is rewritten relative to the link's own directory:
    // for /sys/devices/platform/coretemp.0, the link hwmon/hwmon0/device becomes "../..". Creating
    // a link that already exists throws, hence the existence checks in some callers.
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(fs::relative(target, link.parent_path()), link);
}

}  // namespace

fs::path SysfsTree::Hwmon(int number) const {
    return fs::path("/sys/class/hwmon") / ("hwmon" + std::to_string(number));
}

fs::path SysfsTree::Hwmon(const fs::path& device, const std::string& name,
                          const std::string& subsystem, const std::string& driver,
                          const std::vector<SysfsTemp>& temps) {
    const fs::path bus = fs::path("/sys/bus") / subsystem;
    fs::create_directories(device);
    // One device may be given several hwmon entries by repeated calls, so the links belonging to
    // the device itself are made only the first time.
    if (!fs::exists(device / "subsystem")) Link(bus, device / "subsystem");
    // I2c() has already put its client into the bus's device list, so that bus is left out here.
    if (subsystem != "i2c" && !fs::exists(bus / "devices" / device.filename())) {
        Link(device, bus / "devices" / device.filename());
    }
    if (!driver.empty() && !fs::exists(device / "driver")) {
        fs::create_directories(bus / "drivers" / driver);
        Link(bus / "drivers" / driver, device / "driver");
    }
    // Numbers run across all buses in the order of the calls, so the first device laid out in a
    // tree is hwmon0 whatever its kind.
    const std::string id = "hwmon" + std::to_string(next_++);
    const fs::path hwmon = device / "hwmon" / id;
    fs::create_directories(hwmon);
    Link(device, hwmon / "device");
    Link(fs::path("/sys/class/hwmon"), hwmon / "subsystem");
    Link(hwmon, fs::path("/sys/class/hwmon") / id);
    WriteFile(hwmon / "name", name + "\n");
    for (const SysfsTemp& temp : temps) {
        const std::string stem = "temp" + std::to_string(temp.number) + "_";
        // Tested for presence, not for value, so a reading of 0 still gets its input file.
        if (temp.millidegrees) {
            WriteFile(hwmon / (stem + "input"), std::to_string(*temp.millidegrees) + "\n");
        }
        if (!temp.label.empty()) WriteFile(hwmon / (stem + "label"), temp.label + "\n");
        if (temp.type) WriteFile(hwmon / (stem + "type"), std::to_string(*temp.type) + "\n");
    }
    return hwmon;
}

fs::path SysfsTree::Platform(const std::string& name, const std::string& device,
                             const std::string& driver, const std::vector<SysfsTemp>& temps) {
    return Hwmon(fs::path("/sys/devices/platform") / device, name, "platform", driver, temps);
}

fs::path SysfsTree::Pci(const std::string& name, const std::string& function,
                        const std::string& driver, const std::vector<SysfsTemp>& temps) {
    return Hwmon(fs::path("/sys/devices/pci0000:00") / function, name, "pci", driver, temps);
}

fs::path SysfsTree::Acpi(const std::string& name, const std::string& device,
                         const std::vector<SysfsTemp>& temps) {
    // The empty driver name leaves out the driver link.
    return Hwmon(fs::path("/sys/devices/LNXSYSTM:00/LNXSYBUS:01") / device, name, "acpi", "",
                 temps);
}

void SysfsTree::I2cAdapter(int number, const std::string& name, const std::string& function) {
    const std::string id = "i2c-" + std::to_string(number);
    const fs::path adapter = fs::path("/sys/devices/pci0000:00") / function / id;
    fs::create_directories(adapter);
    WriteFile(adapter / "name", name + "\n");
    Link(adapter, fs::path("/sys/class/i2c-adapter") / id);
    Link(adapter, fs::path("/sys/bus/i2c/devices") / id);
}

fs::path SysfsTree::I2c(int adapter, int address, const std::string& name,
                        const std::string& driver, const std::vector<SysfsTemp>& temps) {
    char client[32];
    // The address is four hex digits: adapter 0 and address 0x2d give "0-002d".
    std::snprintf(client, sizeof client, "%d-%04x", adapter, address);
    // Follows the class link to the adapter's real directory, so that the client nests under it.
    // I2cAdapter() must have run for this number, as canonical() throws on a path that does not
    // exist.
    const fs::path adapterPath =
        fs::canonical(fs::path("/sys/class/i2c-adapter") / ("i2c-" + std::to_string(adapter)));
    const fs::path device = adapterPath / client;
    fs::create_directories(device);
    WriteFile(device / "name", name + "\n");
    Link(device, fs::path("/sys/bus/i2c/devices") / client);
    return Hwmon(device, name, "i2c", driver, temps);
}

void SysfsTree::SensorsConfig(const std::string& file, const std::string& text) {
    WriteFile(fs::path("/etc/sensors.d") / file, text);
}

std::string EnterPrivateSysfs() {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + strerror(errno);
    // A new namespace can still share mount propagation with the old one; making everything
    // private first keeps the mounts below from reaching the host.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("making / private: ") + strerror(errno);
    }
    for (const char* place : {"/sys/class", "/sys/devices", "/sys/bus", "/etc/sensors.d"}) {
        std::error_code ignored;
        // An error here is dropped because the mount that follows fails on a missing directory and
        // reports it.
        fs::create_directories(place, ignored);
        if (mount("none", place, "tmpfs", 0, "mode=0755") != 0) {
            return std::string("tmpfs on ") + place + ": " + strerror(errno);
        }
    }
    // An empty main configuration, in place of the machine's.
    WriteFile("/etc/sensors.d/.empty-main", "");
    // A bind mount needs an existing target, so a machine without this file needs no covering.
    if (fs::exists("/etc/sensors3.conf") &&
        mount("/etc/sensors.d/.empty-main", "/etc/sensors3.conf", nullptr, MS_BIND, nullptr) != 0) {
        return std::string("binding over /etc/sensors3.conf: ") + strerror(errno);
    }
    for (const char* place :
         {"/sys/class/hwmon", "/sys/class/i2c-adapter", "/sys/bus/i2c/devices"}) {
        fs::create_directories(place);
    }
    return {};
}

namespace {

// Loops because a write to a pipe may take only part of the text; an error ends it silently.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

PrivateRun RunWithSysfs(const std::function<void(SysfsTree&)>& build,
                        const std::function<std::string()>& body) {
    PrivateRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    // Flushed before the fork so the child does not inherit pending output, which a later flush in
    // it, as in RunCommand(), would print a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const std::string refused = EnterPrivateSysfs();
        if (!refused.empty()) {
            WriteAll(pipeFds[1], "SKIP " + refused);
            // _exit skips the exit handlers and stdio buffers copied from the parent. Status 3
            // means skipped, 4 an exception and 0 a finished body.
            _exit(3);
        }
        std::string output;
        try {
            SysfsTree tree;
            build(tree);
            output = body();
        } catch (const std::exception& e) {
            WriteAll(pipeFds[1], std::string("exception: ") + e.what());
            _exit(4);
        }
        WriteAll(pipeFds[1], output);
        _exit(0);
    }
    // The parent's copy of the write end must go, or the read loop would never see the end of the
    // pipe.
    close(pipeFds[1]);
    std::string received;
    char buffer[4096];
    // Drained before waitpid: a child with more output than the pipe holds would otherwise block
    // in write while the parent waited for it.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        run.skipped = true;
        // Drops the five characters of "SKIP ".
        run.skipReason = received.substr(5);
        return run;
    }
    // After an exception ok stays false and output holds the exception's message.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.output = std::move(received);
    return run;
}

std::string RunCommand(const std::string& command) {
    std::fflush(nullptr);
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "popen failed";
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // A shell ended by a signal has no exit status and is given as -1.
    output += "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
    return output;
}

}  // namespace kelvane::testing
