// SPDX-License-Identifier: MIT
#pragma once
// kelvane-sim's command line: how the simulated board starts.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/command_line.h"
#include "sim/panel/start_board.h"

namespace kelvane::cli {

// The most polls an "after N polls" takes.
inline constexpr std::uint32_t kMostPolls = 999999;
// The fastest clock --speed takes.
inline constexpr std::uint32_t kFastestSpeed = 1000;

// The options, each writing into `settings`, which must outlive them.
std::vector<Option> SimOptions(sim::panel::StartSettings& settings);

// The program as its --help and --version describe it.
Program SimProgram(const std::vector<Option>& options);

}  // namespace kelvane::cli
