// SPDX-License-Identifier: MIT
#pragma once
// The host machine's own temperature sensors, which the simulated chips can
// follow so that the demo shows live, plausible readings.

#include <sensors/sensors.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::sim::panel {

// One temperature input, named as `sensors` prints it.
struct HostSensor {
    std::string chip;   // "coretemp-isa-0000"
    std::string label;  // "Package id 0"

    friend bool operator==(const HostSensor&, const HostSensor&) = default;
};

// "coretemp-isa-0000: Package id 0"
std::string DisplayName(const HostSensor& sensor);

class HostSensorSource {
public:
    virtual ~HostSensorSource() = default;
    // Every temperature input, in a fixed order for the life of the object.
    virtual const std::vector<HostSensor>& Sensors() const = 0;
    // A fresh reading in degrees Celsius; nullopt when the input has none
    // now or the index is out of range.
    virtual std::optional<double> Read(std::size_t index) = 0;
};

// The libsensors calls the real source makes, so that its handling of what
// the library reports can be tried without the machine's hwmon devices.
struct LibsensorsApi {
    int (*init)(FILE* config);
    void (*cleanup)();
    const sensors_chip_name* (*detectedChips)(const sensors_chip_name* match, int* nr);
    int (*chipName)(char* text, size_t size, const sensors_chip_name* chip);
    const sensors_feature* (*features)(const sensors_chip_name* chip, int* nr);
    const sensors_subfeature* (*subfeature)(const sensors_chip_name* chip,
                                            const sensors_feature* feature,
                                            sensors_subfeature_type type);
    char* (*label)(const sensors_chip_name* chip, const sensors_feature* feature);  // malloc'd
    int (*value)(const sensors_chip_name* chip, int subfeature, double* value);
};
const LibsensorsApi& SystemLibsensors();

// The machine's sensors through libsensors. The library keeps global state,
// so only one of these may exist at a time. A library that fails to start
// leaves an empty list rather than an error: the simulator then simply has
// nothing to follow.
class LibsensorsHostSensors final : public HostSensorSource {
public:
    explicit LibsensorsHostSensors(const LibsensorsApi& api = SystemLibsensors());
    ~LibsensorsHostSensors() override;
    LibsensorsHostSensors(const LibsensorsHostSensors&) = delete;
    LibsensorsHostSensors& operator=(const LibsensorsHostSensors&) = delete;

    bool Initialised() const { return initialised_; }
    const std::vector<HostSensor>& Sensors() const override { return sensors_; }
    std::optional<double> Read(std::size_t index) override;

private:
    struct Input {
        const sensors_chip_name* chip;  // owned by the library until cleanup
        int subfeature;
    };

    const LibsensorsApi& api_;
    bool initialised_ = false;
    std::vector<HostSensor> sensors_;
    std::vector<Input> inputs_;  // parallel to sensors_
};

}  // namespace kelvane::sim::panel
