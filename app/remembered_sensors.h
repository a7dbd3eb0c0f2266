// SPDX-License-Identifier: MIT
#pragma once
// The hwmon inputs the user chose with --sys-sensor and --cpu-sensor, kept
// in the settings file from one run to the next: an option given is kept
// (given empty, the reading goes back to the rule and nothing is kept), an
// option not given takes what was kept.

#include <iosfwd>
#include <optional>
#include <string>

#include "desktop/settings_file.h"

namespace kelvane::app {

struct SensorChoice {
    std::optional<std::string> system = {};  // as given on the command line
    std::optional<std::string> cpu = {};
};

// Fills `system` and `cpu` with the inputs the readings take ("" for the
// rule) and keeps what was given in `file`, saving it at once. A kept value
// that is no CHIP/FEATURE name is left out, with one line to `err` naming
// the file and the key.
void RememberSensors(desktop::SettingsFile& file, const SensorChoice& given, std::string& system,
                     std::string& cpu, const std::string& program, std::ostream& err);

}  // namespace kelvane::app
