// SPDX-License-Identifier: MIT
#include "app/output_options.h"

namespace kelvane::cli {
namespace {

// Builds the two options that take an output path, which differ only in name, value name and help.
// The callback writes through a reference to the caller's string, so that string must outlive the
// Option. A missing or empty value is refused with a text and leaves the string as it was; nullopt
// means the value was taken.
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
                      "append one CSV line per poll to FILE (time,\n"
                      "readings, limits, over flags, sources), with a\n"
                      "header when the file is new",
                      into);
}

Option TextfileOption(std::string& into) {
    return PathOption("textfile", "DIR",
                      "write DIR/kelvane.prom at each poll, for\n"
                      "node_exporter's textfile collector (Prometheus\n"
                      "text format)",
                      into);
}

}  // namespace kelvane::cli
