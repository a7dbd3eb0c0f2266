#include "soak/board_settings.h"

#include <algorithm>
#include <cmath>

namespace kelvane::soak {
namespace {

constexpr int kNoAnswer = 255;

// What the monitor keeps of a byte: 255, no answer, counts as 0.
int Taken(int byte) { return byte == kNoAnswer ? 0 : byte; }

int ByteOf(double celsius) {
    const int whole = int(std::floor(std::clamp(celsius, -55.0, 125.0)));
    return whole & 0xFF;
}

// A transfer ends as done only on a host that is there and not wedged.
bool HostCompletes(const BoardSettings& board) {
    return board.hostPresent && !board.faults.hostStuckBusy && !board.faults.errorBitStuck;
}

std::optional<int> OverSmbus(const BoardSettings& board, bool answers, double celsius) {
    if (!HostCompletes(board) || !answers) return 0;
    if (board.faults.garbageInData0) return std::nullopt;
    return Taken(ByteOf(celsius));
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
    return answers ? Taken(ByteOf(board.lm78Celsius)) : 0;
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
