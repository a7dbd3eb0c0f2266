// SPDX-License-Identifier: MIT
#include "app/output_options.h"

namespace kelvane::cli {
namespace {

Option PathOption(std::string_view name, std::string_view valueName, std::string_view help,
                  std::string& into) {
    return {name, Takes::kValue, valueName, help,
            [&into](std::optional<std::string_view> value) -> Refusal {
                if (!value || value->empty()) return "needs a path";
                into = std::string(*value);
                return std::nullopt;
            }};
}

}  // namespace

Option LogOption(std::string& into) {
    return PathOption("log", "FILE",
                      "append one CSV line per poll to FILE (time, readings,\n"
                      "limits, over flags, sources); a header when it is new",
                      into);
}

Option TextfileOption(std::string& into) {
    return PathOption("textfile", "DIR",
                      "write DIR/kelvane.prom at each poll, for node_exporter's\n"
                      "textfile collector (Prometheus text format)",
                      into);
}

}  // namespace kelvane::cli
