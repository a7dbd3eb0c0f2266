// SPDX-License-Identifier: MIT
#pragma once
// One reading's hour in a sentence: "SYS: lowest 41 °C, highest 47 °C,
// mean 44.3 °C; above its limit for 36 s (12 polls); 2 polls without an
// answer".

#include <string>

#include "history/ring.h"

namespace kelvane::desktop {

// A poll every 3 s, as the monitor's timer runs.
inline constexpr int kSecondsPerPoll = 3;

std::string SummaryText(const char* name, const history::Summary& summary);

}  // namespace kelvane::desktop
