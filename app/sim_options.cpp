// SPDX-License-Identifier: MIT
#include "app/sim_options.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/version.h"
#include "io/port_map.h"

namespace kelvane::cli {
namespace {

using sim::panel::FaultStart;
using sim::panel::Lm78On;
using sim::panel::StartSettings;

// The chips' own range.
constexpr double kLowestCelsius = -55;
// The help texts of --lm78 and --lm75 give this range in words, so they must change with it.
constexpr double kHighestCelsius = 125;

// The optional stays empty unless the option is given, which is how main tells a temperature set
// by hand from one that follows a host sensor. The callback holds a reference to it, so it must
// outlive the Option.
Option Temperature(const char* name, const char* help, std::optional<double>& into) {
    return {name, Takes::kValue, "CELSIUS", help,
            [&into](std::optional<std::string_view> value) -> Refusal {
                double celsius = 0;
                // The number goes to a local first, so a refused text leaves the setting as it
                // was.
                if (auto refusal = ParseNumber(*value, kLowestCelsius, kHighestCelsius, celsius)) {
                    return refusal;
                }
                into = celsius;
                return std::nullopt;
            }};
}

// A whole number from `lowest` to `highest`; NaN and infinities are no numbers.
Refusal ParseWhole(std::string_view text, std::uint32_t lowest, std::uint32_t highest,
                   std::uint32_t& whole) {
    // Parsed as a double, which holds each 32-bit whole number exactly, so no value in the range
    // is rounded on the way.
    double number = 0;
    if (auto refusal = ParseNumber(text, lowest, highest, number)) return refusal;
    // For 10.5 the floor is 10, which differs, so it is refused rather than cut to 10.
    if (std::floor(number) != number) return "not a whole number";
    // The cast must come after the range check: converting a double that does not fit the unsigned
    // type is undefined.
    whole = static_cast<std::uint32_t>(number);
    return std::nullopt;
}

// Works the other way round from a usual switch: giving the option clears the flag, and nothing
// here sets it. The flag must therefore start true for the option to have an effect.
Option Absent(const char* name, const char* help, bool& present) {
    return {name, Takes::kNothing, "", help,
            [&present](std::optional<std::string_view>) -> Refusal {
                present = false;
                return std::nullopt;
            }};
}

// --name=N: after N polls; with `fromStartToo`, --name alone: from the start.
Option Fault(const char* name, bool fromStartToo, const char* help, FaultStart& into) {
    // Decides whether the bare name is allowed. The two stops-after faults pass false and need an
    // N; the host's faults pass true and may go without.
    return {name, fromStartToo ? Takes::kOptionalValue : Takes::kValue, "N", help,
            [&into](std::optional<std::string_view> value) -> Refusal {
                // Stays 0 when no value is given, so --stuck-busy means the same as
                // --stuck-busy=0, from the start. With --stuck-busy=5 the first five polls are
                // free of the fault and the sixth shows it.
                std::uint32_t polls = 0;
                if (value) {
                    if (auto refusal = ParseWhole(*value, 0, kMostPolls, polls)) return refusal;
                }
                into = polls;
                return std::nullopt;
            }};
}

// The words are matched exactly, so "ISA" is refused. There is no word for both interfaces: that
// is what holds when the option is left out.
Option Lm78Interfaces(Lm78On& into) {
    return {"lm78-on", Takes::kValue, "isa|smbus|none",
            "where the LM78 answers: the ISA pair only, the\n"
            "SMBus only, or nowhere (default: both)",
            [&into](std::optional<std::string_view> value) -> Refusal {
                if (*value == "isa") {
                    into = Lm78On::kIsa;
                } else if (*value == "smbus") {
                    into = Lm78On::kSmbus;
                } else if (*value == "none") {
                    into = Lm78On::kNone;
                } else {
                    return "not one of isa, smbus, none";
                }
                return std::nullopt;
            }};
}

// With N at 10 a poll comes every 300 ms, and at 1000 every 3 ms. The lower bound of 1 keeps out
// 0, for which 3000/N has no value. The help names the upper bound as 1000, so it must change with
// kFastestSpeed.
Option Speed(std::uint32_t& into) {
    return {"speed", Takes::kValue, "N",
            "run the clock N times faster, 1 to 1000: a poll\n"
            "every 3000/N ms, the bus's sleeps and waits\n"
            "shortened alike",
            [&into](std::optional<std::string_view> value) -> Refusal {
                return ParseWhole(*value, 1, kFastestSpeed, into);
            }};
}

// --no-host's help, naming the host's base.
const char* NoHostHelp() {
    // Static, so the pointer returned below stays good after the call; it is built once, at the
    // first call.
    static const std::string help = [] {
        char text[64];
        // The text takes 40 characters with a four-digit address, well within the buffer. %04X
        // pads with zeros, so a base of 0x40 would read 0x0040.
        std::snprintf(text, sizeof text, "no SMBus host: nothing answers at 0x%04X",
                      io::port_map::kHostBase);
        return std::string(text);
    }();
    return help.c_str();
}

}  // namespace

// The options write straight into `settings` while the command line is parsed, so it must stay
// alive and in place until then; its fields are read only after parsing. The temperatures, faults
// and speed are checked by their callbacks, so a value out of range is refused there and never
// stored.
std::vector<Option> SimOptions(StartSettings& settings) {
    return {
        Temperature("lm78",
                    "start the LM78 at this temperature, -55 to 125\n"
                    "(whole degrees), instead of following a sensor of\n"
                    "this machine",
                    settings.lm78Celsius),
        Temperature("lm75",
                    "start the LM75 at this temperature, -55 to 125\n"
                    "(half degrees), instead of following a sensor of\n"
                    "this machine",
                    settings.lm75Celsius),
        Absent("no-host", NoHostHelp(), settings.hostPresent),
        Lm78Interfaces(settings.lm78On),
        Absent("no-lm75", "no LM75 on the SMBus", settings.lm75Present),
        Fault("lm78-stops-after", false,
              "the LM78 stops answering after N polls (0: from\nthe start)",
              settings.lm78StopsAnswering),
        Fault("lm75-stops-after", false,
              "the LM75 stops answering after N polls (0: from\nthe start)",
              settings.lm75StopsAnswering),
        Fault("stuck-busy", true, "the host sticks busy, from the start or after N\npolls",
              settings.hostStuckBusy),
        Fault("error-bit", true,
              "an error bit stays latched in the host, from the\nstart or after N polls",
              settings.errorBitStuck),
        Fault("garbage-data0", true,
              "the host's data 0 reads garbage, from the start\nor after N polls",
              settings.garbageInData0),
        Speed(settings.speed),
    };
}

// Call it once the list is complete: main first appends its own options, such as --log and
// --no-tray, to what SimOptions returns. The named initialisers below must keep the order of
// Program's members, as C++20 requires. The 3 seconds in the epilogue are the pace without
// --speed.
Program SimProgram(const std::vector<Option>& options) {
    return {
        .name = "kelvane-sim",
        .version = KELVANE_VERSION_TEXT,
        .summary =
            "Runs the KELVANE monitor on a simulated board, with the board's panel beside it.",
        .options = options,
        .epilogue =
            "A poll is one tick of the monitor's timer, every 3 seconds; N polls count\n"
            "from the start of the run, and a fault set for after N polls shows from\n"
            "poll N+1 on. The monitor looks for the chips once, at start: a chip absent\n"
            "then shows N.A. for the whole run, and one that stops answering later shows\n"
            "N.A. until it answers again.\n"
            "\n"
            "The simulated board needs no hardware and no privilege.\n"
            "\n"
            "Exit status: 0 once the monitor window is closed (also on SIGTERM, SIGINT or\n"
            "SIGHUP); 1 when no display can be opened; 2 for a bad command line.\n"
            "See kelvane-sim(1).",
    };
}

}  // namespace kelvane::cli
