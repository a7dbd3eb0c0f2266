// SPDX-License-Identifier: MIT
#pragma once
// One sample in Prometheus' text exposition format, for node_exporter's
// textfile collector: each temperature (left out, never 0, when its sensor
// gave no answer), each limit, whether each is over, whether each answered.

#include <string>
#include <string_view>

#include "history/sample.h"

namespace kelvane::history {

std::string PrometheusText(const Sample& sample, const Sources& sources);

// A label value as the format quotes it: backslash, double quote and line
// feed escaped.
std::string EscapeLabelValue(std::string_view value);

}  // namespace kelvane::history
