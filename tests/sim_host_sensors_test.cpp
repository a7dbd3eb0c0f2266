// SPDX-License-Identifier: MIT
// The host's temperature sensors through libsensors: against a stand-in
// library (a machine without hwmon sensors, one that fails to start, one
// with a mix of inputs), and against the real one where this machine has
// sensors.

#include "sim/panel/host_sensors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using kelvane::sim::panel::DisplayName;
using kelvane::sim::panel::HostSensor;
using kelvane::sim::panel::LibsensorsApi;
using kelvane::sim::panel::LibsensorsHostSensors;

// A fake libsensors, made of plain functions, lets the sensor reader run without hardware. Its
// lambdas capture nothing, so they work through the global g_lib, which the fixture points at its
// own FakeLibrary for one test. A test fills the chips and values first and then builds
// LibsensorsHostSensors, which lists the inputs and later reads them by subfeature number. The
// fake hands out pointers into its vectors and knows them again by address, so those vectors must
// not grow or move afterwards. The last test uses the real library instead.
struct FakeFeature {
    sensors_feature feature;
    std::optional<sensors_subfeature> input;  // its temperature input, if any
    const char* label;                        // nullptr: the library fails to make one
};

struct FakeChip {
    sensors_chip_name name;
    // What the fake prints as the chip's name; the test chooses it, and it is not built from the
    // name struct.
    const char* printed;
    std::vector<FakeFeature> features;
};

// What the stand-in library reports; the api's plain functions read it.
struct FakeLibrary {
    // Zero means started, as with sensors_init.
    int initResult = 0;
    int inits = 0;
    int cleanups = 0;
    // Counts each call, including the one that finds the end of the list, so 0 proves that the
    // library was never asked.
    int chipQueries = 0;
    std::vector<FakeChip> chips;
    std::map<int, std::optional<double>> values;  // by subfeature number
};
// The functions below use this unchecked, so the fake works only while a HostSensorsTest is alive.
FakeLibrary* g_lib = nullptr;

// Compares addresses, not contents, so a copied chip name counts as unknown. The failure is then
// recorded and the first chip returned, because a reference has to name something.
FakeChip& ChipOf(const sensors_chip_name* name) {
    for (FakeChip& chip : g_lib->chips) {
        if (&chip.name == name) return chip;
    }
    ADD_FAILURE() << "a chip name the library never handed out";
    return g_lib->chips.front();
}

// Searches only the given chip's features, so a feature paired with the wrong chip is reported as
// well.
const FakeFeature* FeatureOf(const sensors_chip_name* name, const sensors_feature* feature) {
    for (const FakeFeature& f : ChipOf(name).features) {
        if (&f.feature == feature) return &f;
    }
    ADD_FAILURE() << "a feature the library never handed out";
    return nullptr;
}

// The lambdas are matched to LibsensorsApi by position and have to keep its order.
const LibsensorsApi kFakeApi{
    [](FILE* config) {
        EXPECT_EQ(config, nullptr) << "the system's configuration";
        ++g_lib->inits;
        return g_lib->initResult;
    },
    [] { ++g_lib->cleanups; },
    [](const sensors_chip_name* match, int* nr) -> const sensors_chip_name* {
        EXPECT_EQ(match, nullptr);
        ++g_lib->chipQueries;
        // The caller's counter is the whole state of the walk. With two chips, calls starting from
        // 0 return the first, the second and then nullptr, with the counter left at 2.
        if (*nr >= int(g_lib->chips.size())) return nullptr;
        return &g_lib->chips[(*nr)++].name;
    },
    [](char* text, size_t size, const sensors_chip_name* chip) {
        return std::snprintf(text, size, "%s", ChipOf(chip).printed);
    },
    [](const sensors_chip_name* chip, int* nr) -> const sensors_feature* {
        auto& features = ChipOf(chip).features;
        if (*nr >= int(features.size())) return nullptr;
        return &features[(*nr)++].feature;
    },
    [](const sensors_chip_name* chip, const sensors_feature* feature,
       sensors_subfeature_type type) -> const sensors_subfeature* {
        const FakeFeature* f = FeatureOf(chip, feature);
        // A null result is how a temperature feature without an input, such as temp3 below, is
        // told apart.
        if (!f || type != SENSORS_SUBFEATURE_TEMP_INPUT || !f->input) return nullptr;
        return &*f->input;
    },
    [](const sensors_chip_name* chip, const sensors_feature* feature) -> char* {
        const FakeFeature* f = FeatureOf(chip, feature);
        return f && f->label ? strdup(f->label) : nullptr;  // the caller frees it
    },
    [](const sensors_chip_name*, int subfeature, double* value) {
        const auto it = g_lib->values.find(subfeature);
        // A number missing from the map and one with an empty value both fail the read, and *value
        // is left untouched.
        if (it == g_lib->values.end() || !it->second) return -1;
        *value = *it->second;
        return 0;
    },
};

// The library's structs hold non-const char pointers; the cast lets literals fill them, and
// nothing may write through the result.
char* Text(const char* text) { return const_cast<char*>(text); }

// The input's subfeature number is ten times the feature's: feature 5 is read as 50. The values
// map is shared by all chips, so numbers must differ across chips too, which is why the second
// chip's temp1 is number 6.
FakeFeature Temp(const char* name, int number, const char* label, unsigned flags = SENSORS_MODE_R) {
    return {
        {Text(name), number, SENSORS_FEATURE_TEMP, 0, 0},
        sensors_subfeature{Text(name), number * 10, SENSORS_SUBFEATURE_TEMP_INPUT, number, flags},
        label};
}

class HostSensorsTest : public ::testing::Test {
protected:
    HostSensorsTest() { g_lib = &lib; }
    ~HostSensorsTest() override { g_lib = nullptr; }
    FakeLibrary lib;
};

TEST_F(HostSensorsTest, MachineWithoutHwmonSensorsHasNothingToFollow) {
    {
        // The inner block ends the object's life before the last checks, since the cleanup is due
        // in its destructor.
        LibsensorsHostSensors sensors(kFakeApi);
        EXPECT_TRUE(sensors.Initialised());
        EXPECT_TRUE(sensors.Sensors().empty());
        EXPECT_EQ(sensors.Read(0), std::nullopt);
        EXPECT_EQ(lib.cleanups, 0);
    }
    EXPECT_EQ(lib.inits, 1);
    EXPECT_EQ(lib.cleanups, 1);
}

TEST_F(HostSensorsTest, LibraryThatFailsToStartMeansNoSensorsAndNoCleanup) {
    lib.initResult = -1;
    {
        LibsensorsHostSensors sensors(kFakeApi);
        EXPECT_FALSE(sensors.Initialised());
        EXPECT_TRUE(sensors.Sensors().empty());
        EXPECT_EQ(sensors.Read(0), std::nullopt);
    }
    EXPECT_EQ(lib.chipQueries, 0) << "nothing may be asked of a library that did not start";
    EXPECT_EQ(lib.cleanups, 0);
}

TEST_F(HostSensorsTest, ListsEveryReadableTemperatureInputAsSensorsNamesIt) {
    lib.chips.reserve(2);  // the library's pointers into it must stay put
    lib.chips.push_back({{Text("coretemp"), {SENSORS_BUS_TYPE_ISA, 0}, 0, nullptr},
                         "coretemp-isa-0000",
                         {Temp("temp1", 1, "Package id 0"),
                          {{Text("in0"), 2, SENSORS_FEATURE_IN, 0, 0}, std::nullopt, "Vcore"},
                          {{Text("temp3"), 3, SENSORS_FEATURE_TEMP, 0, 0}, std::nullopt, "Core 9"},
                          Temp("temp4", 4, "Core 1", 0),  // not readable
                          Temp("temp5", 5, nullptr)}});
    lib.chips.push_back({{Text("acpitz"), {SENSORS_BUS_TYPE_ACPI, 0}, 0, nullptr},
                         "acpitz-acpi-0",
                         {Temp("temp1", 6, "temp1")}});
    lib.values = {{10, 47.0}, {50, 44.5}, {60, std::nullopt}};

    LibsensorsHostSensors sensors(kFakeApi);

    // Three of the six features remain: in0 is no temperature, temp3 has no input and temp4 lacks
    // the read flag. The library makes no label for temp5, so its feature name stands in.
    const std::vector<HostSensor> expected{{"coretemp-isa-0000", "Package id 0"},
                                           {"coretemp-isa-0000", "temp5"},
                                           {"acpitz-acpi-0", "temp1"}};
    EXPECT_EQ(sensors.Sensors(), expected);
    EXPECT_EQ(DisplayName(sensors.Sensors()[0]), "coretemp-isa-0000: Package id 0");
    EXPECT_EQ(sensors.Read(0), 47.0);
    EXPECT_EQ(sensors.Read(1), 44.5);
    // An input is listed by its flags, not by its value, so one that fails to read keeps its place
    // and the indices stay steady.
    EXPECT_EQ(sensors.Read(2), std::nullopt) << "an input that reads nothing now";
    // One past the end gives no value, like a failed read.
    EXPECT_EQ(sensors.Read(3), std::nullopt);

    // Each read goes to the library afresh.
    lib.values[10] = 61.25;
    EXPECT_EQ(sensors.Read(0), 61.25);
}

TEST(RealHostSensors, ReadsThisMachinesTemperatures) {
    LibsensorsHostSensors sensors;
    if (sensors.Sensors().empty()) {
        GTEST_SKIP() << "libsensors found no temperature sensors on this machine (no hwmon "
                        "devices, as in most containers and virtual machines)";
    }
    int readable = 0;
    for (std::size_t i = 0; i < sensors.Sensors().size(); ++i) {
        const HostSensor& sensor = sensors.Sensors()[i];
        SCOPED_TRACE(DisplayName(sensor));
        EXPECT_FALSE(sensor.chip.empty());
        EXPECT_FALSE(sensor.label.empty());
        if (const auto celsius = sensors.Read(i)) {
            ++readable;
            EXPECT_GT(*celsius, -274.0);  // above absolute zero, at least
        }
    }
    // Single inputs may fail on a real machine, so the test asks for just one that reads.
    EXPECT_GT(readable, 0) << "every temperature input failed to read";
}

}  // namespace
