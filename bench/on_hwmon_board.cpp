// SPDX-License-Identifier: MIT
// Runs a command on a made-up Intel board's hwmon tree (nct6798 + coretemp,
// as their drivers lay it out), in a mount namespace of its own: the hwmon
// road's whole-program figures on a machine that has no hwmon of its own.
// Root only.
//
//   kelvane_on_hwmon_board PROGRAM [ARGUMENT...]

#include <unistd.h>

#include <cstdio>
#include <string>

#include "testing/private_sysfs.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const std::string refused = kelvane::testing::EnterPrivateSysfs();
    if (!refused.empty()) {
        std::fprintf(stderr, "%s: %s (run it as root)\n", argv[0], refused.c_str());
        return 1;
    }
    kelvane::testing::SysfsTree tree;
    tree.Platform("nct6798", "nct6775.656", "nct6775",
                  {{1, 34000, "SYSTIN"}, {2, 41000, "CPUTIN"}, {7, 47000, "PECI Agent 0"}});
    tree.Platform("coretemp", "coretemp.0", "coretemp",
                  {{1, 52000, "Package id 0"}, {2, 49000, "Core 0"}, {3, 51000, "Core 1"}});
    tree.Acpi("acpitz", "LNXTHERM:00", {{1, 27800}});
    execv(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
