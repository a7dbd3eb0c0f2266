// SPDX-License-Identifier: MIT
#include "app/remembered_sensors.h"

#include <ostream>

#include "hw/hwmon/hwmon_road.h"

namespace kelvane::app {
namespace {

// Settles each reading's sensor between the command line and the settings file. A given option
// wins and is stored when it differs from the kept text; without one, the kept text is used if
// SplitSensorName accepts it, and otherwise the caller's string stays as it came in. The file is
// saved at most once, after both keys are settled.
bool IsSensorName(const std::string& text) {
    std::string chip, feature;
    return hw::hwmon::SplitSensorName(text, chip, feature);
}

}  // namespace

void RememberSensors(desktop::SettingsFile& file, const SensorChoice& given, std::string& system,
                     std::string& cpu, const std::string& program, std::ostream& err) {
    bool changed = false;
    const auto take = [&](const char* key, const std::optional<std::string>& option,
                          std::string& into) {
        const std::optional<std::string> kept = file.Get(key);
        if (option) {
            into = *option;
            // A missing key counts as "", so an empty option with nothing kept causes no write. An
            // empty option over a kept name stores "", which the next run passes over as nothing
            // kept.
            if (kept.value_or("") != *option) {
                file.Set(key, *option);
                changed = true;
            }
            return;
        }
        if (!kept || kept->empty()) return;
        if (IsSensorName(*kept)) {
            into = *kept;
        } else {
            err << program << ": " << file.Path() << ": " << key << " is \"" << *kept
                << "\", not CHIP/FEATURE as libsensors names them; the rule's choice holds\n";
        }
    };
    take("hwmon/sys_sensor", given.system, system);
    take("hwmon/cpu_sensor", given.cpu, cpu);
    if (changed && !file.Save()) {
        err << program << ": cannot write " << file.Path()
            << "; the sensors chosen hold for this run only\n";
    }
}

}  // namespace kelvane::app
