// SPDX-License-Identifier: MIT
#pragma once
// The board as kelvane-sim's command line sets it, before the monitor
// starts: through the panel's own controls, so that the panel shows what
// the board does.

#include <cstdint>
#include <optional>

#include "sim/board/simulated_board.h"

namespace kelvane::sim::panel {

class BoardPanel;

// Where the LM78 answers.
enum class Lm78On { kBoth, kIsa, kSmbus, kNone };

// When a fault comes on: nothing for never, 0 from the start (before the
// monitor looks for the chips), N once the monitor has made N polls (timer
// ticks), so that it shows from poll N + 1 on.
using FaultStart = std::optional<std::uint32_t>;

struct StartSettings {
    std::optional<double> lm78Celsius;  // a manual temperature instead of a host sensor
    std::optional<double> lm75Celsius;
    std::uint32_t speed = 1;  // the clock runs this many times fast
    bool hostPresent = true;
    Lm78On lm78On = Lm78On::kBoth;
    bool lm75Present = true;
    FaultStart lm78StopsAnswering;
    FaultStart lm75StopsAnswering;
    FaultStart hostStuckBusy;
    FaultStart errorBitStuck;
    FaultStart garbageInData0;
};

// Presence, faults from the start, faults after N polls (in the panel's
// "after N polls" boxes) and manual temperatures. The speed is the
// caller's to set: it is the program's clock, not the board's.
void ApplyStartSettings(const StartSettings& settings, BoardPanel& panel);

// What of that holds from the start, straight on the board, before any
// panel exists, so that the monitor can look for the chips while Qt
// starts: presence, faults from the start and manual temperatures, as the
// panel's controls would set them. The panel's own ApplyStartSettings then
// finds them in place and adds the faults that come after N polls.
void ApplyStartSettings(const StartSettings& settings, board::SimulatedBoard& board);

}  // namespace kelvane::sim::panel
