// SPDX-License-Identifier: MIT
#include "sim/panel/host_sensors.h"

#include <cstdlib>
#include <memory>

namespace kelvane::sim::panel {

std::string DisplayName(const HostSensor& sensor) { return sensor.chip + ": " + sensor.label; }

const LibsensorsApi& SystemLibsensors() {
    // Filled by position, so the order must match the members of LibsensorsApi. Being static, the
    // table outlives the sources that keep a reference to it.
    static const LibsensorsApi api{
        sensors_init,
        sensors_cleanup,
        sensors_get_detected_chips,
        sensors_snprintf_chip_name,
        sensors_get_features,
        sensors_get_subfeature,
        sensors_get_label,
        sensors_get_value,
    };
    return api;
}

LibsensorsHostSensors::LibsensorsHostSensors(const LibsensorsApi& api) : api_(api) {
    // nullptr: the system's configuration, as `sensors` itself reads it.
    if (api_.init(nullptr) != 0) return;
    initialised_ = true;

    // The library keeps its place in this index between calls and returns null at the end.
    // featureIndex works likewise and starts again at 0 for each chip.
    int chipIndex = 0;
    while (const sensors_chip_name* chip = api_.detectedChips(nullptr, &chipIndex)) {
        char name[256];
        if (api_.chipName(name, sizeof name, chip) < 0) continue;
        int featureIndex = 0;
        while (const sensors_feature* feature = api_.features(chip, &featureIndex)) {
            if (feature->type != SENSORS_FEATURE_TEMP) continue;
            const sensors_subfeature* input =
                api_.subfeature(chip, feature, SENSORS_SUBFEATURE_TEMP_INPUT);
            // A feature with no input value, or one that cannot be read, is left out of the list
            // altogether.
            if (!input || !(input->flags & SENSORS_MODE_R)) continue;
            const std::unique_ptr<char, decltype(&std::free)> label(api_.label(chip, feature),
                                                                    &std::free);
            // Without a label the feature's own name ("temp1") is what
            // `sensors` would show.
            const char* shown = label ? label.get() : feature->name;
            // Both lists grow together, so one index serves Sensors() and Read(). The name is
            // copied out of the loop's buffer, while the chip pointer stays the library's.
            sensors_.push_back({name, shown ? shown : ""});
            inputs_.push_back({chip, input->number});
        }
    }
}

LibsensorsHostSensors::~LibsensorsHostSensors() {
    // Cleanup pairs only with an init that succeeded; it also ends the life of the chip pointers
    // in inputs_.
    if (initialised_) api_.cleanup();
}

std::optional<double> LibsensorsHostSensors::Read(std::size_t index) {
    // This also covers a failed start, where inputs_ is empty and every index is out of range.
    if (index >= inputs_.size()) return std::nullopt;
    double value = 0;
    if (api_.value(inputs_[index].chip, inputs_[index].subfeature, &value) != 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kelvane::sim::panel
