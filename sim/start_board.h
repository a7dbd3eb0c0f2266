#pragma once
// The board as kelvane-sim's command line sets it, before the monitor
// starts: through the panel's own controls, so that the panel shows what
// the board does.

#include "sim/sim_options.h"

namespace kelvane::sim {

class BoardPanel;

// Presence, faults from the start, faults after N polls (in the panel's
// "after N polls" boxes) and manual temperatures. The speed is the
// caller's to set: it is the program's clock, not the board's.
void ApplyStartSettings(const StartSettings& settings, BoardPanel& panel);

}  // namespace kelvane::sim
