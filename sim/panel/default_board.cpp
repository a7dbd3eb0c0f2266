// SPDX-License-Identifier: MIT
#include "sim/panel/default_board.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>

#include "sim/panel/board_panel.h"

namespace kelvane::sim::panel {
namespace {

// Ranks: lower is better; nullopt means the sensor does not fit the chip.
using Rank = std::optional<int>;

// "coretemp-isa-0000" -> "coretemp": the driver's name, before the bus part.
std::string_view Driver(const std::string& chip) {
    // A name without a hyphen comes back whole, since find then gives npos. The result points into
    // `chip` and is valid only as long as that string lives unchanged.
    return std::string_view(chip).substr(0, chip.find('-'));
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char holds for non-ASCII bytes of a label.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of reading past its end.
    return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool OneOf(std::string_view driver, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), driver) != names.end();
}

bool IsCpuDriver(std::string_view driver) {
    return OneOf(driver, {"coretemp", "k10temp", "k8temp", "zenpower", "via_cputemp"}) ||
           (StartsWith(driver, "cpu") && Contains(driver, "thermal"));  // cpu_thermal, cpu0_thermal
}

// The driver decides first and the label only refines it: "coretemp-isa-0000" with "Core 3" ranks
// 2, while "CPUTIN" on an nct chip fails the driver test and ranks 4 by its label.
Rank CpuRank(const HostSensor& sensor) {
    const std::string label = Lower(sensor.label);
    if (IsCpuDriver(Driver(sensor.chip))) {
        // Tctl carries an offset on some parts; Tdie is the die itself.
        if (StartsWith(label, "package id") || label == "tdie") return 0;
        if (label == "tctl") return 1;
        if (StartsWith(label, "core ")) return 2;
        return 3;  // temp1 of cpu_thermal, a CCD, ...
    }
    // A board monitor's CPU input (nct "CPUTIN", "CPU Temperature").
    if (Contains(label, "cpu")) return 4;
    return std::nullopt;
}

Rank SystemRank(const HostSensor& sensor) {
    // This tests whether a rank exists, not its value, so rank 0 counts too. A machine with
    // nothing but CPU sensors therefore leaves the LM78 without one.
    if (CpuRank(sensor)) return std::nullopt;
    const std::string_view driver = Driver(sensor.chip);
    // Drives and graphics run at their own temperatures; only when nothing
    // else is there.
    if (OneOf(driver, {"nvme", "drivetemp", "amdgpu", "radeon", "nouveau"})) return 3;
    // Labels are looked at only after drives and graphics have returned, so no label can lift one
    // of those above rank 3.
    const std::string label = Lower(sensor.label);
    for (std::string_view board : {"systin", "sys", "motherboard", "mainboard", "board", "mb"}) {
        if (StartsWith(label, board)) return 0;
    }
    if (driver == "acpitz" || StartsWith(driver, "nct") || StartsWith(driver, "it8") ||
        StartsWith(driver, "w83") || StartsWith(driver, "f71")) {
        return 1;
    }
    // An unknown driver with an unknown label still fits, behind the known board monitors but
    // ahead of drives and graphics.
    return 2;
}

// One pass that keeps the best index so far; nullopt comes back when no sensor both fits and is
// usable.
std::optional<std::size_t> Best(std::span<const HostSensor> sensors,
                                Rank (*rank)(const HostSensor&),
                                const std::function<bool(std::size_t)>& usable,
                                std::optional<std::size_t> taken) {
    std::optional<std::size_t> best;
    int bestRank = 0;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        // An empty `taken` equals no index, so nothing is skipped then.
        if (i == taken) continue;
        const Rank r = rank(sensors[i]);
        // Strictly better only: among equals the first listed wins, as
        // `sensors` lists them.
        if (!r || (best && *r >= bestRank)) continue;
        // Asked last, because `usable` may read the hardware: only a sensor that would win is
        // tried. A refused one leaves `best` alone, so with ranks 2, 0, 2 and the middle one
        // unusable, index 0 is chosen.
        if (usable && !usable(i)) continue;
        best = i;
        bestRank = *r;
    }
    return best;
}

}  // namespace

DefaultSources ChooseDefaultSources(std::span<const HostSensor> sensors,
                                    const std::function<bool(std::size_t)>& usable) {
    DefaultSources chosen;
    chosen.lm75 = Best(sensors, CpuRank, usable, std::nullopt);
    // The LM75's pick must come first, as it is passed here as the one to leave out.
    chosen.lm78 = Best(sensors, SystemRank, usable, chosen.lm75);
    return chosen;
}

bool PlausibleReading(std::optional<double> celsius) {
    // Both bounds are included: 5 and 115 pass, while 0, -128 and 127 fail. A NaN fails the
    // comparisons too.
    return celsius && *celsius >= 5 && *celsius <= 115;
}

void SetUpDefaultBoard(board::SimulatedBoard& board) {
    board.SetHostPresent(true);
    board.SetLm78IsaPresent(true);
    board.SetLm78SmbusPresent(true);
    board.SetLm75Present(true);
    // Earlier sources are detached so that a followed sensor does not replace the fixed
    // temperatures set below.
    board.SetLm78Source(nullptr);
    board.SetLm75Source(nullptr);
    board.SetLm78Temperature(kDefaultLm78Celsius);
    board.SetLm75Temperature(kDefaultLm75Celsius);
}

DefaultSources ChooseUsableSources(HostSensorSource& sensors) {
    return ChooseDefaultSources(sensors.Sensors(),
                                [&](std::size_t i) { return PlausibleReading(sensors.Read(i)); });
}

void FollowSources(board::SimulatedBoard& board, HostSensorSource& sensors,
                   const DefaultSources& sources) {
    using Source = board::SimulatedBoard::TemperatureSource;
    const auto follow = [&](const std::optional<std::size_t>& sensor,
                            void (board::SimulatedBoard::*setSource)(Source),
                            void (board::SimulatedBoard::*setTemperature)(double)) {
        // A chip without a sensor keeps the source and temperature it already has; the panel
        // overload passes nullopt on instead.
        if (!sensor) return;
        // std::invoke rather than .*, as in ChipGroup: GCC 12 with UBSan.
        std::invoke(setSource, board, [&sensors, index = *sensor] { return sensors.Read(index); });
        // When the read fails, the chip keeps its present temperature but still follows the
        // sensor.
        if (const std::optional<double> now = sensors.Read(*sensor)) {
            std::invoke(setTemperature, board, *now);
        }
    };
    follow(sources.lm78, &board::SimulatedBoard::SetLm78Source,
           &board::SimulatedBoard::SetLm78Temperature);
    follow(sources.lm75, &board::SimulatedBoard::SetLm75Source,
           &board::SimulatedBoard::SetLm75Temperature);
}

void FollowSources(BoardPanel& panel, const DefaultSources& sources) {
    panel.SetSource(SimChip::kLm78, sources.lm78);
    panel.SetSource(SimChip::kLm75, sources.lm75);
}

DefaultSources FollowDefaultSources(BoardPanel& panel, HostSensorSource& sensors) {
    // The indices chosen from `sensors` are handed to the panel as they are, so the panel must use
    // a sensor list in the same order.
    const DefaultSources chosen = ChooseUsableSources(sensors);
    FollowSources(panel, chosen);
    return chosen;
}

}  // namespace kelvane::sim::panel
