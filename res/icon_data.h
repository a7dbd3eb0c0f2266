// SPDX-License-Identifier: MIT
#pragma once
// The bytes of res/kelvane.ico, compiled in by the build.

#include <cstdint>
#include <span>

std::span<const std::uint8_t> MainframeIcon();
