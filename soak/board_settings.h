// SPDX-License-Identifier: MIT
#pragma once
// The simulated board as the soak sets it, and what each read of it must
// give according to the parts' behaviour alone (not the monitor's code):
// whole degrees rounded down, sent as a two's complement byte; no answer
// where the transfer fails, or where the ISA pair reads all ones (nothing
// there, or -1 C).

#include <optional>

#include "sim/board/simulated_board.h"

namespace kelvane::soak {

struct BoardSettings {
    bool hostPresent = true;
    bool lm78OnIsa = true;
    bool lm78OnSmbus = true;
    bool lm75Present = true;
    double lm78Celsius = 40;
    double lm75Celsius = 40;
    sim::board::Faults faults;

    void ApplyTo(sim::board::SimulatedBoard& board) const;
};

// The reading each read must give now, testing::kNoAnswer for none; nothing
// when it cannot be known (data 0 holds junk after a transfer that went
// through).
int Lm78OverIsa(const BoardSettings& board);
std::optional<int> Lm78OverSmbus(const BoardSettings& board);
std::optional<int> Lm75OverSmbus(const BoardSettings& board);

}  // namespace kelvane::soak
