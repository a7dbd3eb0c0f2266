// SPDX-License-Identifier: MIT
#pragma once
// The libsensors calls the hwmon road makes, behind one seam, so that its
// handling of what the library reports can be tried without the machine's
// hwmon devices. The library keeps global state: one user at a time.

#include <sensors/sensors.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace kelvane::hw::hwmon {

class LibsensorsCalls {
public:
    virtual ~LibsensorsCalls() = default;
    // sensors_init; nullptr reads the system's configuration (sensors3.conf,
    // then /etc/sensors.d).
    virtual int Init(FILE* config) = 0;
    // The first configuration error since the last Init, as "FILE:LINE:
    // what", or empty. libsensors reports some errors and still starts.
    virtual std::string TakeParseError() = 0;
    virtual void Cleanup() = 0;
    virtual const sensors_chip_name* DetectedChips(const sensors_chip_name* match, int* nr) = 0;
    virtual int PrintChipName(char* text, std::size_t size, const sensors_chip_name* chip) = 0;
    virtual int ParseChipName(const char* text, sensors_chip_name* chip) = 0;
    virtual void FreeChipName(sensors_chip_name* chip) = 0;
    virtual const char* AdapterName(const sensors_bus_id* bus) = 0;
    virtual const sensors_feature* Features(const sensors_chip_name* chip, int* nr) = 0;
    virtual const sensors_subfeature* Subfeature(const sensors_chip_name* chip,
                                                 const sensors_feature* feature,
                                                 sensors_subfeature_type type) = 0;
    // malloc'd; nullptr on failure.
    virtual char* Label(const sensors_chip_name* chip, const sensors_feature* feature) = 0;
    virtual int Value(const sensors_chip_name* chip, int subfeature, double* value) = 0;
    // The kernel driver bound to the chip's device (its sysfs `device/driver`
    // link), or empty: libsensors names the chip, not its driver.
    virtual std::string Driver(const sensors_chip_name* chip) = 0;
};

LibsensorsCalls& SystemLibsensors();

}  // namespace kelvane::hw::hwmon
