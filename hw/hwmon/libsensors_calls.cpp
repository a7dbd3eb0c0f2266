// SPDX-License-Identifier: MIT
#include "hw/hwmon/libsensors_calls.h"

#include <sensors/error.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace kelvane::hw::hwmon {
namespace {

// libsensors reports configuration errors through a global hook.
std::string g_parseError;

void KeepParseError(const char* error, const char* file, int line) {
    if (!g_parseError.empty()) return;
    g_parseError = std::string(file ? file : "the sensors configuration") + ":" +
                   std::to_string(line) + ": " + (error ? error : "does not parse");
}

// Holds no state of its own: the library's state and the kept parse error are both global, so a
// second instance would share them.
class SystemCalls final : public LibsensorsCalls {
public:
    int Init(FILE* config) override {
        // Clearing the text and setting the hook must come before sensors_init, which parses the
        // configuration during the call and reports errors through the hook.
        g_parseError.clear();
        sensors_parse_error_wfn = KeepParseError;
        return sensors_init(config);
    }
    // Hands the text over and empties it, so a second call gives an empty string.
    std::string TakeParseError() override { return std::exchange(g_parseError, {}); }
    void Cleanup() override { sensors_cleanup(); }
    const sensors_chip_name* DetectedChips(const sensors_chip_name* match, int* nr) override {
        return sensors_get_detected_chips(match, nr);
    }
    int PrintChipName(char* text, std::size_t size, const sensors_chip_name* chip) override {
        return sensors_snprintf_chip_name(text, size, chip);
    }
    int ParseChipName(const char* text, sensors_chip_name* chip) override {
        return sensors_parse_chip_name(text, chip);
    }
    void FreeChipName(sensors_chip_name* chip) override { sensors_free_chip_name(chip); }
    const char* AdapterName(const sensors_bus_id* bus) override {
        return sensors_get_adapter_name(bus);
    }
    const sensors_feature* Features(const sensors_chip_name* chip, int* nr) override {
        return sensors_get_features(chip, nr);
    }
    const sensors_subfeature* Subfeature(const sensors_chip_name* chip,
                                         const sensors_feature* feature,
                                         sensors_subfeature_type type) override {
        return sensors_get_subfeature(chip, feature, type);
    }
    char* Label(const sensors_chip_name* chip, const sensors_feature* feature) override {
        return sensors_get_label(chip, feature);
    }
    int Value(const sensors_chip_name* chip, int subfeature, double* value) override {
        return sensors_get_value(chip, subfeature, value);
    }
    std::string Driver(const sensors_chip_name* chip) override {
        if (!chip->path) return {};
        std::error_code error;
        // The error_code form does not throw when the link is missing, as for a chip without a
        // device; the result is then empty. A link ending in "drivers/coretemp" gives "coretemp".
        const std::filesystem::path driver = std::filesystem::read_symlink(
            std::filesystem::path(chip->path) / "device" / "driver", error);
        return error ? std::string() : driver.filename().string();
    }
};

}  // namespace

// Built at the first call and shared by all callers until the program ends.
LibsensorsCalls& SystemLibsensors() {
    static SystemCalls calls;
    return calls;
}

}  // namespace kelvane::hw::hwmon
