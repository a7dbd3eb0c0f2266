/*
 * Builds the option table and the program description for the command line. Each option carries a
 * handler that checks its text and stores the result straight in the caller's StartSettings, so
 * running the handlers is what fills the settings. Both temperature options come from one helper
 * and differ in name, help and target.
 */
#include "sim/sim_options.h"

#include "app/program_version.h"

namespace kelvane::sim {
namespace {

// The chips' own range.
constexpr double kLowestCelsius = -55;
// The help texts in SimOptions spell out -55 to 125 as well, so they must change together with
// these limits.
constexpr double kHighestCelsius = 125;

cli::Option Temperature(const char* name, const char* help, std::optional<double>& into) {
    return {
        name, cli::Takes::kValue, "CELSIUS", help,
        [&into](std::optional<std::string_view> value) -> cli::Refusal {
            // Parsed into a local first, so that a refused value leaves `into` as it was, unset if
            // nothing had set it.
            double celsius = 0;
            if (auto refusal = cli::ParseNumber(*value, kLowestCelsius, kHighestCelsius, celsius)) {
                return refusal;
            }
            into = celsius;
            return std::nullopt;
        }};
}

}  // namespace

std::vector<cli::Option> SimOptions(StartSettings& settings) {
    return {
        Temperature("lm78",
                    "start the LM78 at this temperature, -55 to 125 (whole degrees),\n"
                    "instead of following a sensor of this machine",
                    settings.lm78Celsius),
        Temperature("lm75",
                    "start the LM75 at this temperature, -55 to 125 (half degrees),\n"
                    "instead of following a sensor of this machine",
                    settings.lm75Celsius),
    };
}

cli::Program SimProgram(const std::vector<cli::Option>& options) {
    return {
        .name = "kelvane-sim",
        .version = kProgramVersion,
        .summary =
            "Runs the KELVANE monitor on a simulated board, with the board's panel beside it.",
        .options = options,
        .epilogue =
            "The simulated board needs no hardware and no privilege.\n"
            "\n"
            "Exit status: 0 once the monitor window is closed; 1 when no display can be\n"
            "opened; 2 for a bad command line.\n"
            "See kelvane-sim(1).",
    };
}

}  // namespace kelvane::sim
