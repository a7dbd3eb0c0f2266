// SPDX-License-Identifier: MIT
#pragma once
// libsensors as a test sets it: chips with their temperature inputs, each
// reading a value or failing with an error, a configuration that does or
// does not parse, and a driver that goes away. Chip-name patterns match as
// shell wildcards over the printed name.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "hw/hwmon/libsensors_calls.h"

namespace kelvane::testing {

struct FakeTemp {
    std::string feature;     // "temp1"
    std::string label = {};  // empty: the feature's name
    std::optional<double> celsius = std::nullopt;
    int error = 0;  // libsensors' negative error when celsius is empty
    std::optional<int> type = std::nullopt;
};

struct FakeChip {
    std::string name;    // "coretemp-isa-0000"
    std::string prefix;  // "coretemp"
    short busType = SENSORS_BUS_TYPE_ISA;
    short busNumber = 0;
    int address = 0;
    std::string adapter = {};
    std::string driver = {};
    std::vector<FakeTemp> temps = {};
    bool gone = false;  // its driver unloaded: reads fail, the next Init leaves it out
};

class FakeLibsensors final : public hw::hwmon::LibsensorsCalls {
public:
    std::vector<FakeChip> chips;
    // What Init(nullptr), the system's configuration, gives.
    int systemInitResult = 0;
    std::string systemParseError;  // reported once per Init(nullptr)
    // What each Init was given: true for a FILE, false for nullptr.
    std::vector<bool> inits;
    int cleanups = 0;
    int valueReads = 0;

    int Init(FILE* config) override;
    std::string TakeParseError() override;
    void Cleanup() override;
    const sensors_chip_name* DetectedChips(const sensors_chip_name* match, int* nr) override;
    int PrintChipName(char* text, std::size_t size, const sensors_chip_name* chip) override;
    int ParseChipName(const char* text, sensors_chip_name* chip) override;
    void FreeChipName(sensors_chip_name* chip) override;
    const char* AdapterName(const sensors_bus_id* bus) override;
    const sensors_feature* Features(const sensors_chip_name* chip, int* nr) override;
    const sensors_subfeature* Subfeature(const sensors_chip_name* chip,
                                         const sensors_feature* feature,
                                         sensors_subfeature_type type) override;
    char* Label(const sensors_chip_name* chip, const sensors_feature* feature) override;
    int Value(const sensors_chip_name* chip, int subfeature, double* value) override;
    std::string Driver(const sensors_chip_name* chip) override;

private:
    struct Listed {
        std::size_t chip;  // into chips
        sensors_chip_name name;
        std::vector<sensors_feature> features;
        std::vector<sensors_subfeature> subfeatures;  // 2 per temp: input, type
    };
    char* Keep(const std::string& text);
    const Listed* Find(const sensors_chip_name* chip) const;

    std::deque<Listed> listed_;
    std::deque<std::string> strings_;
    std::string parseError_;
};

}  // namespace kelvane::testing
