// SPDX-License-Identifier: MIT
#include "history/local_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kelvane::history {

std::string IsoLocalTime(WallTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff holds the offset in seconds east of UTC; ISO 8601 wants
    // hours and minutes with a colon, where strftime's %z gives none.
    const long offset = local.tm_gmtoff;
    const long magnitude = std::labs(offset);
    char text[96];  // room for any int fields, as the compiler counts them
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
    return text;
}

}  // namespace kelvane::history
