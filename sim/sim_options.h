#pragma once
// kelvane-sim's command line: how the simulated board starts.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/command_line.h"

namespace kelvane::sim {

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

// The most polls an "after N polls" takes.
inline constexpr std::uint32_t kMostPolls = 999999;
// The fastest clock --speed takes.
inline constexpr std::uint32_t kFastestSpeed = 1000;

// The options, each writing into `settings`, which must outlive them.
std::vector<cli::Option> SimOptions(StartSettings& settings);

// The program as its --help and --version describe it.
cli::Program SimProgram(const std::vector<cli::Option>& options);

}  // namespace kelvane::sim
