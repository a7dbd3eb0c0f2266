// SPDX-License-Identifier: MIT
#include "desktop/history_summary.h"

#include <cstdio>

namespace kelvane::desktop {
namespace {

// Leaves out the seconds when they come to zero, and has no unit above minutes: 36 gives "36 s",
// 120 "2 min", 126 "2 min 6 s", 3600 "60 min".
std::string Duration(std::size_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + " s";
    const std::size_t minutes = seconds / 60;
    const std::size_t rest = seconds % 60;
    return std::to_string(minutes) + " min" + (rest ? " " + std::to_string(rest) + " s" : "");
}

std::string Polls(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " poll" : " polls");
}

}  // namespace

std::string SummaryText(const char* name, const history::Summary& summary) {
    std::string text = std::string(name) + ": ";
    // The mean stands for all three values: lowest and highest are read unchecked below, so they
    // must be set whenever it is.
    if (!summary.mean) {
        text += "no reading yet";
    } else {
        char mean[32];
        std::snprintf(mean, sizeof mean, "%.1f", *summary.mean);
        text += "lowest " + std::to_string(*summary.lowest) + " °C, highest " +
                std::to_string(*summary.highest) + " °C, mean " + mean + " °C";
    }
    // Counted in polls, so 12 of them make 12 * 3 = 36 s. This and the gaps also follow "no
    // reading yet".
    if (summary.aboveLimit > 0) {
        text += "; above its limit for " + Duration(summary.aboveLimit * kSecondsPerPoll) + " (" +
                Polls(summary.aboveLimit) + ")";
    }
    if (summary.gaps > 0) text += "; " + Polls(summary.gaps) + " without an answer";
    return text;
}

}  // namespace kelvane::desktop
