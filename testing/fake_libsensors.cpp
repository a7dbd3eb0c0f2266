// SPDX-License-Identifier: MIT
#include "testing/fake_libsensors.h"

#include <fnmatch.h>
#include <sensors/error.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kelvane::testing {

// Serves the test's chips through the calls of libsensors. Init takes a snapshot of the chips that
// are not gone, with their features and subfeatures, and the other calls recognise a chip by the
// address of its name in that snapshot, so Init comes first. Readings, types, labels and the gone
// flag are looked up in chips at each call, so a test can change them between calls without
// another Init. Chips and their temperatures are found by index, so those already listed must keep
// their places until the next Init.
char* FakeLibsensors::Keep(const std::string& text) {
    // A deque does not move its elements as it grows, so the pointers given out earlier stay good
    // until Init clears the strings.
    strings_.push_back(text);
    return strings_.back().data();
}

int FakeLibsensors::Init(FILE* config) {
    inits.push_back(config != nullptr);
    listed_.clear();
    strings_.clear();
    parseError_.clear();
    if (!config) {
        parseError_ = systemParseError;
        // A failed start leaves no chip listed, but its parse error can still be taken.
        if (systemInitResult != 0) return systemInitResult;
    }
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const FakeChip& chip = chips[i];
        if (chip.gone) continue;
        Listed& entry = listed_.emplace_back();
        // The index into chips, which runs ahead of the place in listed_ once a gone chip has been
        // skipped.
        entry.chip = i;
        entry.name = {.prefix = Keep(chip.prefix),
                      .bus = {.type = chip.busType, .nr = chip.busNumber},
                      .addr = chip.address,
                      .path = Keep("/sys/class/hwmon/fake" + std::to_string(i))};
        for (std::size_t t = 0; t < chip.temps.size(); ++t) {
            const int number = static_cast<int>(t);
            entry.features.push_back({.name = Keep(chip.temps[t].feature),
                                      .number = number,
                                      .type = SENSORS_FEATURE_TEMP,
                                      .first_subfeature = 2 * number,
                                      .padding1 = 0});
            // Each temperature takes two subfeature numbers, even for the input and odd for the
            // type: the third (t = 2) has 4 and 5, and Value turns 5 back into temperature 5 / 2 =
            // 2, type.
            entry.subfeatures.push_back({.name = Keep(chip.temps[t].feature + "_input"),
                                         .number = 2 * number,
                                         .type = SENSORS_SUBFEATURE_TEMP_INPUT,
                                         .mapping = number,
                                         .flags = SENSORS_MODE_R});
            entry.subfeatures.push_back({.name = Keep(chip.temps[t].feature + "_type"),
                                         .number = 2 * number + 1,
                                         .type = SENSORS_SUBFEATURE_TEMP_TYPE,
                                         .mapping = number,
                                         .flags = SENSORS_MODE_R});
        }
    }
    return 0;
}

// Taking the error empties it, so a second call gives an empty string until another Init sets it.
std::string FakeLibsensors::TakeParseError() { return std::exchange(parseError_, {}); }

void FakeLibsensors::Cleanup() {
    ++cleanups;
    listed_.clear();
}

const FakeLibsensors::Listed* FakeLibsensors::Find(const sensors_chip_name* chip) const {
    for (const Listed& entry : listed_) {
        // Identity, not equality: a copy of a listed name, or a pattern from ParseChipName, is not
        // found.
        if (&entry.name == chip) return &entry;
    }
    return nullptr;
}

const sensors_chip_name* FakeLibsensors::DetectedChips(const sensors_chip_name* match, int* nr) {
    while (*nr >= 0 && static_cast<std::size_t>(*nr) < listed_.size()) {
        // The cursor moves past entries that do not match too, so the next call resumes after the
        // last one looked at. If only the first and third of three match, the calls leave *nr at
        // 1, then 3, then give nullptr.
        const Listed& entry = listed_[static_cast<std::size_t>((*nr)++)];
        if (!match || fnmatch(match->prefix, chips[entry.chip].name.c_str(), 0) == 0) {
            return &entry.name;
        }
    }
    return nullptr;
}

int FakeLibsensors::PrintChipName(char* text, std::size_t size, const sensors_chip_name* chip) {
    const Listed* entry = Find(chip);
    if (!entry) return -SENSORS_ERR_CHIP_NAME;
    // As snprintf does, this returns the full length even when the text is cut: 17 for
    // "coretemp-isa-0000", whatever the size.
    return std::snprintf(text, size, "%s", chips[entry->chip].name.c_str());
}

int FakeLibsensors::ParseChipName(const char* text, sensors_chip_name* chip) {
    if (std::strchr(text, ' ') || !*text) return -SENSORS_ERR_CHIP_NAME;
    *chip = {.prefix = strdup(text), .bus = {.type = -1, .nr = -1}, .addr = -1, .path = nullptr};
    return 0;
}

// Only for names filled by ParseChipName, whose prefix is a heap copy; a listed name's prefix
// belongs to strings_.
void FakeLibsensors::FreeChipName(sensors_chip_name* chip) { std::free(chip->prefix); }

const char* FakeLibsensors::AdapterName(const sensors_bus_id* bus) {
    for (const FakeChip& chip : chips) {
        if (chip.busType == bus->type && chip.busNumber == bus->nr && !chip.adapter.empty()) {
            return chip.adapter.c_str();
        }
    }
    return nullptr;
}

const sensors_feature* FakeLibsensors::Features(const sensors_chip_name* chip, int* nr) {
    const Listed* entry = Find(chip);
    if (!entry || *nr < 0 || static_cast<std::size_t>(*nr) >= entry->features.size()) {
        return nullptr;
    }
    return &entry->features[static_cast<std::size_t>((*nr)++)];
}

const sensors_subfeature* FakeLibsensors::Subfeature(const sensors_chip_name* chip,
                                                     const sensors_feature* feature,
                                                     sensors_subfeature_type type) {
    const Listed* entry = Find(chip);
    if (!entry) return nullptr;
    const FakeTemp& temp = chips[entry->chip].temps[static_cast<std::size_t>(feature->number)];
    // The snapshot holds a type entry for every temperature; one without a type set hides it here.
    if (type == SENSORS_SUBFEATURE_TEMP_TYPE && !temp.type) return nullptr;
    for (const sensors_subfeature& sub : entry->subfeatures) {
        if (sub.mapping == feature->number && sub.type == type) return &sub;
    }
    return nullptr;
}

char* FakeLibsensors::Label(const sensors_chip_name* chip, const sensors_feature* feature) {
    const Listed* entry = Find(chip);
    if (!entry) return nullptr;
    const FakeTemp& temp = chips[entry->chip].temps[static_cast<std::size_t>(feature->number)];
    // A heap copy, which the caller must free.
    return strdup(temp.label.empty() ? temp.feature.c_str() : temp.label.c_str());
}

int FakeLibsensors::Value(const sensors_chip_name* chip, int subfeature, double* value) {
    // Counted before any check, so failed reads count as well.
    ++valueReads;
    const Listed* entry = Find(chip);
    if (!entry) return -SENSORS_ERR_KERNEL;
    const FakeChip& fake = chips[entry->chip];
    // Catches a chip that went away after Init and is still listed.
    if (fake.gone) return -SENSORS_ERR_KERNEL;
    const FakeTemp& temp = fake.temps[static_cast<std::size_t>(subfeature / 2)];
    if (subfeature % 2) {
        if (!temp.type) return -SENSORS_ERR_NO_ENTRY;
        *value = *temp.type;
        return 0;
    }
    if (!temp.celsius) return temp.error ? temp.error : -SENSORS_ERR_ACCESS_R;
    *value = *temp.celsius;
    return 0;
}

std::string FakeLibsensors::Driver(const sensors_chip_name* chip) {
    const Listed* entry = Find(chip);
    return entry ? chips[entry->chip].driver : std::string();
}

}  // namespace kelvane::testing
