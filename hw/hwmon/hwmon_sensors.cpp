// SPDX-License-Identifier: MIT
#include "hw/hwmon/hwmon_sensors.h"

#include <sensors/error.h>

#include <cstdlib>
#include <memory>

namespace kelvane::hw::hwmon {
namespace {

// Lists the temperature inputs libsensors offers and reads them by index. Open ends any earlier
// session, starts the library, if need be with an empty configuration, and has ReadInputs fill
// inputs_ and handles_, which share their indices. The handles point into the library's memory, so
// they must go before a cleanup. An index is good only until the next Open or Close; after that,
// Find looks the input up again by name.
Bus BusOf(short type) {
    switch (type) {
        case SENSORS_BUS_TYPE_I2C:
            return Bus::kI2c;
        case SENSORS_BUS_TYPE_ISA:
            return Bus::kIsa;
        case SENSORS_BUS_TYPE_PCI:
            return Bus::kPci;
        case SENSORS_BUS_TYPE_VIRTUAL:
            return Bus::kVirtual;
        case SENSORS_BUS_TYPE_ACPI:
            return Bus::kAcpi;
        default:
            return Bus::kOther;
    }
}

std::string ConfigProblemLine(const std::string& where) {
    return "The sensors configuration does not parse (" + where +
           "), so KELVANE reads the sensors without it: no label, ignore or compute line "
           "applies. Mend the file; sensors (lm-sensors) reports the same error.";
}

}  // namespace

// Takes the error negative, as libsensors returns it, and turns the sign round to compare it with
// the positive SENSORS_ERR constants.
std::string ReadFailureWords(int error) {
    switch (-error) {
        case SENSORS_ERR_KERNEL:
            return "its sysfs file is gone (was the driver unloaded?)";
        case SENSORS_ERR_IO:
            return "the driver reported an I/O error (EIO)";
        case SENSORS_ERR_ACCESS_R:
            return "the driver gave no value (e.g. ENODATA)";
        default:
            return "libsensors could not read it (error " + std::to_string(-error) + ")";
    }
}

HwmonSensors::HwmonSensors(LibsensorsCalls& calls) : calls_(calls) {}

HwmonSensors::~HwmonSensors() { Close(); }

// Can be called repeatedly, since the cleanup runs only for a library that started. The handles
// are dropped first because their chip pointers end with the cleanup.
void HwmonSensors::Close() {
    inputs_.clear();
    handles_.clear();
    if (started_) calls_.Cleanup();
    started_ = false;
}

OpenOutcome HwmonSensors::Open() {
    Close();
    OpenOutcome outcome;
    // A result of 0 does not prove that the configuration parsed, so the kept parse error is
    // looked at as well as the result.
    int result = calls_.Init(nullptr);
    const std::string parseError = calls_.TakeParseError();
    if (!parseError.empty() || result == -SENSORS_ERR_PARSE) {
        outcome.configProblem =
            ConfigProblemLine(parseError.empty() ? "/etc/sensors3.conf" : parseError);
        // A failed init has cleaned up after itself; one that went on past
        // the error holds a part of the configuration, which must go too.
        if (result == 0) calls_.Cleanup();
        // An empty configuration: the drivers' own labels, nothing ignored.
        FILE* empty = std::fopen("/dev/null", "r");
        // If /dev/null does not open, the error set here leads into the failure branch below.
        result = empty ? calls_.Init(empty) : -SENSORS_ERR_KERNEL;
        if (empty) std::fclose(empty);
        calls_.TakeParseError();
    }
    // configProblem may already be set here, so an outcome can carry both a configuration problem
    // and a failure. The input list stays empty.
    if (result != 0) {
        outcome.failure = result;
        return outcome;
    }
    started_ = true;
    outcome.started = true;
    ReadInputs();
    return outcome;
}

void HwmonSensors::ReadInputs() {
    int chipIndex = 0;
    // chipIndex is the library's cursor: it starts at 0, the library advances it, and a null chip
    // ends the walk. featureIndex works likewise and starts again for each chip.
    while (const sensors_chip_name* chip = calls_.DetectedChips(nullptr, &chipIndex)) {
        char name[256];
        // A chip whose name cannot be printed is left out, as its inputs could not be named or
        // found again.
        if (calls_.PrintChipName(name, sizeof name, chip) < 0) continue;
        const char* adapter = calls_.AdapterName(&chip->bus);
        const std::string driver = calls_.Driver(chip);
        int featureIndex = 0;
        while (const sensors_feature* feature = calls_.Features(chip, &featureIndex)) {
            if (feature->type != SENSORS_FEATURE_TEMP) continue;
            const sensors_subfeature* input =
                calls_.Subfeature(chip, feature, SENSORS_SUBFEATURE_TEMP_INPUT);
            // Skips a temperature feature without a readable input value, such as one that offers
            // only limits.
            if (!input || !(input->flags & SENSORS_MODE_R)) continue;
            const std::unique_ptr<char, decltype(&std::free)> label(calls_.Label(chip, feature),
                                                                    &std::free);
            // The texts are copied into strings because the library's own go at cleanup. Missing
            // facts fall back: the driver to the chip's prefix, the label to the feature's name.
            TemperatureInput fact{
                .chip = name,
                .prefix = chip->prefix ? chip->prefix : "",
                .driver = driver.empty() && chip->prefix ? chip->prefix : driver,
                .bus = BusOf(chip->bus.type),
                .busNumber = chip->bus.nr,
                .address = chip->addr,
                .adapter = adapter ? adapter : "",
                .feature = feature->name ? feature->name : "",
                .label = label ? label.get() : (feature->name ? feature->name : ""),
            };
            if (const sensors_subfeature* type =
                    calls_.Subfeature(chip, feature, SENSORS_SUBFEATURE_TEMP_TYPE)) {
                double value = 0;
                if (calls_.Value(chip, type->number, &value) == 0) {
                    fact.sensorType = static_cast<int>(value);
                }
            }
            // The handle and the fact are added together to keep the indices parallel, and before
            // the first Read, which finds the chip through handles_.
            handles_.push_back({chip, input->number});
            inputs_.push_back(std::move(fact));
            const Reading now = Read(inputs_.size() - 1);
            inputs_.back().celsius = now.celsius;
            if (!now.celsius) inputs_.back().readFailure = ReadFailureWords(now.error);
        }
    }
}

// An index past the list, which is any index after Close, gives an error and does not reach the
// library.
Reading HwmonSensors::Read(std::size_t input) {
    if (input >= handles_.size()) return {.error = -SENSORS_ERR_NO_ENTRY};
    double value = 0;
    const int result = calls_.Value(handles_[input].chip, handles_[input].subfeature, &value);
    if (result != 0) return {.error = result};
    return {.celsius = value};
}

// An empty name finds nothing, because Name() always contains a slash.
std::optional<std::size_t> HwmonSensors::Find(std::string_view name) const {
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        if (inputs_[i].Name() == name) return i;
    }
    return std::nullopt;
}

std::optional<std::vector<std::size_t>> HwmonSensors::Matching(std::string_view chipPattern,
                                                               std::string_view feature) {
    sensors_chip_name pattern{};
    // The view is copied into a string first, since the library needs text that ends in a null
    // character.
    if (calls_.ParseChipName(std::string(chipPattern).c_str(), &pattern) != 0) {
        return std::nullopt;
    }
    std::vector<std::size_t> found;
    int chipIndex = 0;
    while (const sensors_chip_name* chip = calls_.DetectedChips(&pattern, &chipIndex)) {
        for (std::size_t i = 0; i < handles_.size(); ++i) {
            // Comparing pointers is enough: the handles and this walk both get their chips from
            // the library's one list, which stays in place until cleanup.
            if (handles_[i].chip != chip) continue;
            // An input whose name and label both equal the feature is still added once, but
            // several inputs sharing a label are all found.
            if (inputs_[i].feature == feature || inputs_[i].label == feature) found.push_back(i);
        }
    }
    // Freed only after the walk, which matches against the pattern throughout.
    calls_.FreeChipName(&pattern);
    return found;
}

}  // namespace kelvane::hw::hwmon
