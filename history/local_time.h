// SPDX-License-Identifier: MIT
#pragma once
// A moment as ISO 8601 local time with its offset from UTC:
// 2027-01-03T12:04:05+01:00.

#include <string>

#include "history/sample.h"

namespace kelvane::history {

std::string IsoLocalTime(WallTime time);

}  // namespace kelvane::history
