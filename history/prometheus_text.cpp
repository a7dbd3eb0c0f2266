// SPDX-License-Identifier: MIT
#include "history/prometheus_text.h"

#include <optional>

namespace kelvane::history {
namespace {

// Turns one sample into Prometheus gauge text. A small table pairs the two sensors with their
// readings and sources, one loop over it appends lines to four strings, and these are then written
// out one metric family after another. Gathering first keeps a family's samples together under one
// heading, as the format requires. The table holds references, so it must not outlive the sample
// and sources passed in.
struct Labelled {
    const char* sensor;
    const Reading& reading;
    const std::string& source;
};

// A family's HELP and TYPE, then its samples; nothing at all when it has none.
void Family(std::string& text, const char* name, const char* help, const std::string& samples) {
    if (samples.empty()) return;
    text += std::string("# HELP ") + name + ' ' + help + '\n';
    text += std::string("# TYPE ") + name + " gauge\n";
    text += samples;
}

}  // namespace

// Works in a single pass over the input, so the backslashes it adds are not escaped again: a"b
// becomes a\"b.
std::string EscapeLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '"':
                escaped += "\\\"";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string PrometheusText(const Sample& sample, const Sources& sources) {
    const Labelled sensors[] = {{"system", sample.system, sources.system},
                                {"cpu", sample.cpu, sources.cpu}};
    std::string temperatures, limits, over, up;
    for (const Labelled& s : sensors) {
        // The brace stays open here: the temperature line still adds its source label, the others
        // close it at once.
        const std::string label = std::string("{sensor=\"") + s.sensor + '"';
        // Tests whether there is a reading, not its value, so 0 degrees is still written.
        if (s.reading.celsius) {
            temperatures += "kelvane_temperature_celsius" + label + ",source=\"" +
                            EscapeLabelValue(s.source) + "\"} " +
                            std::to_string(*s.reading.celsius) + '\n';
        }
        if (s.reading.limit) {
            limits +=
                "kelvane_limit_celsius" + label + "} " + std::to_string(*s.reading.limit) + '\n';
        }
        over += "kelvane_over_limit" + label + "} " + (s.reading.over ? "1" : "0") + '\n';
        up += "kelvane_sensor_up" + label + "} " + (s.reading.celsius ? "1" : "0") + '\n';
    }
    std::string text;
    Family(text, "kelvane_temperature_celsius",
           "Temperature at the last poll, in whole degrees Celsius (absent while the sensor "
           "gives no answer).",
           temperatures);
    Family(text, "kelvane_limit_celsius", "The limit above which the monitor warns.", limits);
    Family(text, "kelvane_over_limit", "1 while the temperature is above its limit, else 0.", over);
    Family(text, "kelvane_sensor_up", "1 when the sensor answered the last poll, 0 when not.", up);
    return text;
}

}  // namespace kelvane::history
