#pragma once
// kelvane-sim's command line: how the simulated board starts.

#include <optional>
#include <vector>

#include "app/command_line.h"

namespace kelvane::sim {

struct StartSettings {
    std::optional<double> lm78Celsius;  // a manual temperature instead of a host sensor
    std::optional<double> lm75Celsius;
};

// The options, each writing into `settings`, which must outlive them.
std::vector<cli::Option> SimOptions(StartSettings& settings);

// The program as its --help and --version describe it.
cli::Program SimProgram(const std::vector<cli::Option>& options);

}  // namespace kelvane::sim
