// SPDX-License-Identifier: MIT
#include "soak/board_settings.h"

#include <algorithm>
#include <cmath>

#include "testing/monitor_invariants.h"

namespace kelvane::soak {
namespace {

using testing::kNoAnswer;

// All ones on the ISA pair is what a pair with nothing behind it reads.
constexpr int kIsaFloats = 0xFF;

int ByteOf(double celsius) {
    const int whole = int(std::floor(std::clamp(celsius, -55.0, 125.0)));
    return whole & 0xFF;
}

// A transfer ends as done only on a host that is there and not wedged.
bool HostCompletes(const BoardSettings& board) {
    return board.hostPresent && !board.faults.hostStuckBusy && !board.faults.errorBitStuck;
}

std::optional<int> OverSmbus(const BoardSettings& board, bool answers, double celsius) {
    if (!HostCompletes(board) || !answers) return kNoAnswer;
    if (board.faults.garbageInData0) return std::nullopt;
    return ByteOf(celsius);
}

}  // namespace

void BoardSettings::ApplyTo(sim::board::SimulatedBoard& board) const {
    board.SetHostPresent(hostPresent);
    board.SetLm78IsaPresent(lm78OnIsa);
    board.SetLm78SmbusPresent(lm78OnSmbus);
    board.SetLm75Present(lm75Present);
    board.SetLm78Temperature(lm78Celsius);
    board.SetLm75Temperature(lm75Celsius);
    board.SetFaults(faults);
}

int Lm78OverIsa(const BoardSettings& board) {
    const bool answers = board.lm78OnIsa && !board.faults.lm78StopsAnswering;
    const int byte = answers ? ByteOf(board.lm78Celsius) : kIsaFloats;
    return byte == kIsaFloats ? kNoAnswer : byte;
}

std::optional<int> Lm78OverSmbus(const BoardSettings& board) {
    return OverSmbus(board, board.lm78OnSmbus && !board.faults.lm78StopsAnswering,
                     board.lm78Celsius);
}

std::optional<int> Lm75OverSmbus(const BoardSettings& board) {
    return OverSmbus(board, board.lm75Present && !board.faults.lm75StopsAnswering,
                     board.lm75Celsius);
}

}  // namespace kelvane::soak
