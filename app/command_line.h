// SPDX-License-Identifier: MIT
#pragma once
// A small GNU-style command line shared by both programs: long options from
// a table, with --help (also -h) and --version built in. Of the arguments
// with one dash, Qt's documented options (-platform, -display, -style, ...)
// are left for Qt and any other is refused. No Qt here: the command line is
// read before anything else runs.

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvane::cli {

// Whether an option takes a value, and how it may be given.
enum class Takes {
    kNothing,        // --name
    kValue,          // --name=VALUE or --name VALUE
    kOptionalValue,  // --name or --name=VALUE (only with '=')
};

// Why a value is refused ("not a number"); nothing when it is taken.
using Refusal = std::optional<std::string>;

struct Option {
    std::string_view name;  // "lm75", given as --lm75
    Takes takes;
    std::string_view valueName;  // "CELSIUS" in --lm75=CELSIUS; empty for kNothing
    std::string_view help;       // for --help; '\n' starts another line
    // Called once per occurrence, in command-line order, with the value
    // (nullopt when the option came without one).
    std::function<Refusal(std::optional<std::string_view> value)> take;
};

struct Program {
    std::string_view name;     // "kelvane"
    std::string_view version;  // "1.0.0.1"
    std::string_view summary;  // what the program does, one line
    std::span<const Option> options;
    std::string_view epilogue;  // paragraphs after the options; may be empty
};

// Reads argv[1..argc). Takes "--name", "--name=value" and "--name value" as
// the table says; "--" ends the options. An option of Qt's (one dash, as
// QGuiApplication and QApplication document them) stays in argv with its
// value (-platform xcb, -style=fusion), and argv is compacted to argv[0]
// and them, and argc with it.
//
// Returns the exit status when the program must end now: 0 after --help or
// -h (the help on `out`) or --version ("name version" on `out`), 2 after an
// unknown option, a bad value, a stray argument or one of the program's own
// options written with one dash (one line on `err`, naming the argument
// and, for the last, its spelling with two). Returns nothing when the
// program goes on.
std::optional<int> ParseCommandLine(const Program& program, int& argc, char** argv,
                                    std::ostream& out, std::ostream& err);

// An option without a value that sets `into` (which must outlive it).
Option FlagOption(std::string_view name, std::string_view help, bool& into);

// --no-settings: both programs' defaults, and nothing written.
Option NoSettingsOption(bool& into);

// --no-tray: no icon in the desktop's tray.
Option NoTrayOption(bool& into);

// What --help prints.
std::string HelpText(const Program& program);

// A decimal number from `lowest` to `highest` inclusive into `number`; NaN,
// infinities, trailing characters and numbers too close to zero for a
// double to hold (1e-400) are refused.
Refusal ParseNumber(std::string_view text, double lowest, double highest, double& number);

}  // namespace kelvane::cli
