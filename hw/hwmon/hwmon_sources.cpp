// SPDX-License-Identifier: MIT
#include "hw/hwmon/hwmon_sources.h"

#include <sensors/error.h>

#include <utility>

namespace kelvane::hw::hwmon {
namespace {

// Answers each poll with a fresh value for the system or CPU input, or with a line saying why
// there is none. Each slot keeps a lasting name and an index that holds only until the sensors are
// reopened. While vanishedAt is set, Read repeats the stored reason without touching the library;
// once the wait is over it reopens the sensors and tries again.
std::string NoReadingLine(const std::string& name, const std::string& why) {
    return name + " gave no reading on this poll: " + why +
           ". The reading comes back at the first poll it reads again.";
}

std::string VanishedLine(const std::string& name, const std::string& why) {
    return name + " is gone: " + why + ". KELVANE looks for it again once a minute.";
}

}  // namespace

HwmonSources::HwmonSources(HwmonSensors& sensors, std::string system, std::string cpu)
    : sensors_(sensors) {
    slots_[0].name = std::move(system);
    slots_[1].name = std::move(cpu);
    for (Slot& slot : slots_) slot.input = sensors_.Find(slot.name);
}

// Refreshes both slots even if only one vanished, since Open rebuilds the list and indices may
// shift.
void HwmonSources::Reopen() {
    sensors_.Open();
    for (Slot& slot : slots_) slot.input = sensors_.Find(slot.name);
}

SourceReader::Result HwmonSources::Read(io::Chip chip) {
    Slot& slot = slots_[chip == io::Chip::kLm78 ? 0 : 1];
    // Neither a value nor a failure: this reading has no source.
    if (slot.name.empty()) return {};
    if (slot.vanishedAt) {
        const base::SteadyTime now = base::SteadyNow();
        // For a chip found gone at 0 s, a poll at 59 s repeats the line and one at 60 s looks
        // again.
        if (now - *slot.vanishedAt < kLookAgainAfter) {
            return {.failure = VanishedLine(slot.name, slot.vanishedWhy)};
        }
        // The library's list is stale once a driver went; a new one may
        // have come with another hwmon number.
        Reopen();
        slot.vanishedAt.reset();
    }
    if (!slot.input) {
        slot.vanishedAt = base::SteadyNow();
        slot.vanishedWhy = "its chip is no longer listed (was the driver unloaded?)";
        return {.failure = VanishedLine(slot.name, slot.vanishedWhy)};
    }
    const Reading now = sensors_.Read(*slot.input);
    if (now.celsius) return {.celsius = now.celsius};
    // Only this error starts the wait; after others the index is kept and the next poll reads
    // again.
    if (now.error == -SENSORS_ERR_KERNEL) {
        slot.vanishedAt = base::SteadyNow();
        slot.vanishedWhy = ReadFailureWords(now.error);
        return {.failure = VanishedLine(slot.name, slot.vanishedWhy)};
    }
    return {.failure = NoReadingLine(slot.name, ReadFailureWords(now.error))};
}

}  // namespace kelvane::hw::hwmon
