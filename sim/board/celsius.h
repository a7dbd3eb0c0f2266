// SPDX-License-Identifier: MIT
#pragma once
// The temperature range both sensor chips can report, and the rounding they
// share: conversions truncate towards minus infinity, never to nearest.

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvane::sim::board {

inline constexpr double kMinCelsius = -55.0;
inline constexpr double kMaxCelsius = 125.0;

// Whole steps of 1/stepsPerDegree degree, floored, within the chips' range.
// NaN has no reading, so the caller keeps what it had.
inline std::optional<int> ToSteps(double celsius, int stepsPerDegree) {
    if (std::isnan(celsius)) return std::nullopt;
    const double clamped = std::clamp(celsius, kMinCelsius, kMaxCelsius);
    return static_cast<int>(std::floor(clamped * stepsPerDegree));
}

}  // namespace kelvane::sim::board
