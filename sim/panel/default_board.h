// SPDX-License-Identifier: MIT
#pragma once
// The board kelvane-sim starts with: host and both chips present, each chip
// following a fitting sensor of the host when there is one, else a manual
// temperature that keeps the monitor quiet at its default limits.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "sim/board/simulated_board.h"
#include "sim/panel/host_sensors.h"

namespace kelvane::sim::panel {

class BoardPanel;

// Below the monitor's default limits of 55 (system) and 65 (CPU).
inline constexpr double kDefaultLm78Celsius = 36;
inline constexpr double kDefaultLm75Celsius = 47.5;

// Indices into the sensor list; nullopt means manual.
struct DefaultSources {
    std::optional<std::size_t> lm78;  // the board (system) temperature
    std::optional<std::size_t> lm75;  // the CPU temperature

    friend bool operator==(const DefaultSources&, const DefaultSources&) = default;
};

// The LM75 takes the best CPU sensor (package or die first, then a core),
// the LM78 the best other one (a board sensor first, a drive or GPU last).
// `usable(i)` may rule sensors out (say, one that reads nothing now); the
// same sensor never goes to both chips.
DefaultSources ChooseDefaultSources(std::span<const HostSensor> sensors,
                                    const std::function<bool(std::size_t)>& usable = {});

// A reading a live sensor of a running machine could give. Disconnected
// inputs often read 0, -128 or 127; the monitor even takes an LM78 at 0 C
// for a missing chip.
bool PlausibleReading(std::optional<double> celsius);

// Presence everywhere and the manual temperatures above.
void SetUpDefaultBoard(board::SimulatedBoard& board);

// The sensors ChooseDefaultSources picks among those that read plausibly now.
DefaultSources ChooseUsableSources(HostSensorSource& sensors);

// Points the board's chips at these sensors as the panel's source boxes
// would, each chip taking its sensor's value at once, before any panel
// exists; a panel made later takes them over with FollowSources(panel).
void FollowSources(board::SimulatedBoard& board, HostSensorSource& sensors,
                   const DefaultSources& sources);
// Points the panel's chips at these sensors (nullopt: manual).
void FollowSources(BoardPanel& panel, const DefaultSources& sources);

// Points the panel's chips at the chosen sensors, among those that read
// plausibly now.
DefaultSources FollowDefaultSources(BoardPanel& panel, HostSensorSource& sensors);

}  // namespace kelvane::sim::panel
