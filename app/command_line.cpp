// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>
#include <vector>

namespace kelvane::cli {
namespace {

// Merges the program's option table with the built-in help and version into one list of entries,
// which both the help text and the parser walk. ParseCommandLine goes through argv once, left to
// right, hands each value to its option's take function, and leaves arguments with one dash that
// are not its own to TakeQtOption, which shares its index. Only when the whole line is accepted
// are argv and argc rewritten; on an early return they are unchanged, though the options met
// before it have already acted.
enum class BuiltIn { kNone, kHelp, kVersion };

// The program's options and the two every program has, with their spelling
// in the help ("--lm75=CELSIUS").
struct Entry {
    const Option* option;  // nullptr for a built-in
    BuiltIn builtIn;
    std::string_view name;
    Takes takes;
    std::string_view valueName;
    std::string_view help;
    char shortName = 0;  // -h for --help
};

// The entries point into program.options and view its text, so they must not outlive either. The
// program's options come before the built-ins, and a search by name takes the first match.
std::vector<Entry> EntriesOf(const Program& program) {
    std::vector<Entry> entries;
    for (const Option& option : program.options) {
        entries.push_back(
            {&option, BuiltIn::kNone, option.name, option.takes, option.valueName, option.help});
    }
    entries.push_back(
        {nullptr, BuiltIn::kHelp, "help", Takes::kNothing, "", "print this help and exit", 'h'});
    entries.push_back(
        {nullptr, BuiltIn::kVersion, "version", Takes::kNothing, "", "print the version and exit"});
    return entries;
}

// How an option of Qt's takes its value.
enum class QtTakes {
    kNothing,      // -reverse
    kNext,         // -platform xcb
    kNextOrEqual,  // -style fusion or -style=fusion
    kEqual,        // -qmljsdebugger=port:1234
};

struct QtOption {
    std::string_view name;  // without its dash
    QtTakes takes;
};

// The command-line options QGuiApplication and QApplication document; Qt
// gets these and no other argument.
constexpr QtOption kQtOptions[] = {
    {"platform", QtTakes::kNext},       {"platformpluginpath", QtTakes::kNext},
    {"platformtheme", QtTakes::kNext},  {"plugin", QtTakes::kNext},
    {"qmljsdebugger", QtTakes::kEqual}, {"qwindowgeometry", QtTakes::kNext},
    {"qwindowicon", QtTakes::kNext},    {"qwindowtitle", QtTakes::kNext},
    {"reverse", QtTakes::kNothing},     {"session", QtTakes::kNext},
    {"display", QtTakes::kNext},        {"geometry", QtTakes::kNext},
    {"style", QtTakes::kNextOrEqual},   {"stylesheet", QtTakes::kNextOrEqual},
    {"widgetcount", QtTakes::kNothing},
};

std::string QtSpelling(const QtOption& option) {
    return "-" + std::string(option.name) + (option.takes == QtTakes::kEqual ? "=" : "");
}

std::string Spelling(const Entry& entry) {
    // The braces build a string from three characters, so the built-in help is spelled "-h,
    // --help", while an entry whose shortName is 0 starts at its two dashes.
    std::string text = entry.shortName ? std::string{'-', entry.shortName, ','} + " " : "";
    text += "--" + std::string(entry.name);
    switch (entry.takes) {
        case Takes::kNothing:
            break;
        case Takes::kValue:
            text += "=" + std::string(entry.valueName);
            break;
        case Takes::kOptionalValue:
            text += "[=" + std::string(entry.valueName) + "]";
            break;
    }
    return text;
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal and is
// not read past its end.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A stream's default format drops trailing zeros, giving "125" where std::to_string gives
// "125.000000". It keeps six significant digits, so a longer limit is rounded in the message but
// not in the comparison.
std::string Shortest(double number) {
    std::ostringstream text;
    text << number;
    return text.str();
}

// An argument with one dash that is not the program's own: Qt's, taken
// with its value into `qt` (and `i` past it), or the reason it is refused.
Refusal TakeQtOption(const std::vector<Entry>& entries, int argc, char** argv, int& i,
                     std::vector<char*>& qt) {
    // The caller has made sure that the argument starts with exactly one dash and has something
    // after it. In "-style=fusion" the word is "style=fusion", equals is 5 and the name is
    // "style"; without '=' the name is the whole word.
    const std::string_view argument = argv[i];
    const std::string_view word = argument.substr(1);
    const std::size_t equals = word.find('=');
    const bool hasEqual = equals != std::string_view::npos;
    const std::string_view name = word.substr(0, equals);
    // The program's own options have two dashes, whatever Qt's have.
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const Entry& e) { return e.name == name; })) {
        // One more dash before the whole argument gives the right spelling, value included:
        // -lm75=40 is answered with --lm75=40.
        return "takes two dashes: -" + std::string(argument);
    }
    const QtOption* option = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                          [&](const QtOption& o) { return o.name == name; });
    if (option == std::end(kQtOptions)) return "unknown option";

    QtTakes takes = option->takes;
    // The argument's own form settles the choice here, so the checks below have three cases to
    // tell apart, not four.
    if (takes == QtTakes::kNextOrEqual) takes = hasEqual ? QtTakes::kEqual : QtTakes::kNext;
    const std::string spelled = "-" + std::string(option->name);
    if (takes == QtTakes::kNothing && hasEqual) return "takes no value";
    if (takes == QtTakes::kEqual && !hasEqual) return "needs a value: " + spelled + "=VALUE";
    if (takes == QtTakes::kNext && hasEqual) {
        return "takes its value as the next argument: " + spelled + " " +
               std::string(word.substr(equals + 1));
    }
    // Only the presence of a next argument is checked. Whatever it is becomes the value, even when
    // it starts with a dash.
    if (takes == QtTakes::kNext && i + 1 >= argc) return "needs a value: " + spelled + " VALUE";
    qt.push_back(argv[i]);
    // Moving the caller's index keeps its loop from reading the value as an argument of its own.
    if (takes == QtTakes::kNext) qt.push_back(argv[++i]);
    return std::nullopt;
}

// A decimal number that no double holds: too close to zero, or else too
// far from it. Its first significant digit's place (0 for the units, -1
// for the tenths) and its exponent tell which.
bool TooCloseToZero(std::string_view text) {
    if (StartsWith(text, "-") || StartsWith(text, "+")) text.remove_prefix(1);
    const std::size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        const bool negative = StartsWith(digits, "-");
        if (negative || StartsWith(digits, "+")) digits.remove_prefix(1);
        // from_chars reads a minus but no plus, so the sign was taken off by hand above and is put
        // back below.
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        // More digits than any exponent has: its sign says it all.
        if (parsed.ec != std::errc()) return negative;
        if (negative) exponent = -exponent;
    }
    // Without a point the units digit is the mantissa's last, so the point counts as standing just
    // after it.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    // A mantissa of zeros has no significant digit, and no exponent brings it nearer to zero.
    if (first == std::string_view::npos) return false;
    // In "1234" the point counts as 4 and the first digit is at 0, so the place is 3, the
    // thousands. In "0.05" they are 1 and 3, so the place is -2, the hundredths.
    const long long place = first < point ? static_cast<long long>(point - first) - 1
                                          : -static_cast<long long>(first - point);
    // The sign of the sum is enough because ParseNumber asks only about numbers already found out
    // of a double's range: 1e-400 gives -400, 1e400 gives 400.
    return place + exponent < 0;
}

}  // namespace

std::string HelpText(const Program& program) {
    const std::vector<Entry> entries = EntriesOf(program);
    std::size_t width = 0;
    // The widest spelling sets the column, so it has to be known before the first entry is
    // printed. It also keeps the subtraction in the padding below from going under zero.
    for (const Entry& entry : entries) width = std::max(width, Spelling(entry).size());

    std::ostringstream text;
    text << "Usage: " << program.name << " [OPTION]...\n" << program.summary << "\n\nOptions:\n";
    for (const Entry& entry : entries) {
        const std::string spelling = Spelling(entry);
        std::string_view help = entry.help;
        text << "  " << spelling << std::string(width - spelling.size() + 2, ' ');
        // Further lines of the help line up under its first.
        for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
            // The 4 is the two spaces before the spelling and the two after the widest one. With a
            // width of 10, each line of help starts after 14 characters.
            text << help.substr(0, end) << '\n' << std::string(width + 4, ' ');
            help.remove_prefix(end + 1);
        }
        text << help << '\n';
    }
    // Qt's options, wrapped as the rest of the help is.
    std::string line = "Qt's own options take one dash and go to Qt:";
    for (std::size_t i = 0; i < std::size(kQtOptions); ++i) {
        const std::string word =
            " " + QtSpelling(kQtOptions[i]) + (i + 1 < std::size(kQtOptions) ? "," : ".");
        // A word carries its leading space and its comma or point, so both count towards the 76.
        // The space is dropped when the word starts a new line.
        if (line.size() + word.size() > 76) {
            text << '\n' << line;
            line.clear();
        }
        line += line.empty() ? word.substr(1) : word;
    }
    // The loop prints a line only when the next word does not fit, so the last one is still
    // waiting here.
    text << '\n' << line << '\n';
    if (!program.epilogue.empty()) text << '\n' << program.epilogue << '\n';
    return text.str();
}

std::optional<int> ParseCommandLine(const Program& program, int& argc, char** argv,
                                    std::ostream& out, std::ostream& err) {
    const std::vector<Entry> entries = EntriesOf(program);
    auto refuse = [&](std::string_view argument, std::string_view reason) {
        err << program.name << ": " << argument << ": " << reason << "; try '" << program.name
            << " --help'\n";
        return 2;
    };

    std::vector<char*> qtArguments;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // After "--" everything is refused, Qt's options and a second "--" included. A lone "-" is
        // refused as well, which TakeQtOption relies on.
        if (optionsEnded || argument == "-" || !StartsWith(argument, "-")) {
            return refuse(argument, "unexpected argument (only options are taken)");
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const Entry* entry = nullptr;
        std::size_t equals = std::string_view::npos;
        if (!StartsWith(argument, "--")) {
            const auto own = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
                // Only the exact two characters match, so -h=1 goes on to TakeQtOption and is
                // refused there.
                return argument.size() == 2 && e.shortName && e.shortName == argument[1];
            });
            if (own == entries.end()) {
                if (const Refusal refusal = TakeQtOption(entries, argc, argv, i, qtArguments)) {
                    return refuse(argument, *refusal);
                }
                continue;
            }
            entry = &*own;
        } else {
            equals = argument.find('=');
            // For --lm75=40 equals is 6 and the name is the 4 characters from 2 on. Without '='
            // the count is npos - 2, still longer than the argument, so substr takes all the rest.
            const std::string_view name = argument.substr(2, equals - 2);
            const auto own = std::find_if(entries.begin(), entries.end(),
                                          [&](const Entry& e) { return e.name == name; });
            if (own == entries.end()) return refuse(argument, "unknown option");
            entry = &*own;
        }

        std::optional<std::string_view> value;
        std::string given(argument);
        if (equals != std::string_view::npos) {
            if (entry->takes == Takes::kNothing) return refuse(argument, "takes no value");
            // "--name=" gives an empty value, not nullopt, so an option can tell it from one given
            // without a value.
            value = argument.substr(equals + 1);
        } else if (entry->takes == Takes::kValue) {
            if (i + 1 >= argc) return refuse(argument, "needs a value: " + Spelling(*entry));
            // The next argument is taken as it stands, so "--lm75 -5" passes -5. An optional value
            // never gets here: without '=' it stays nullopt and the next argument is read by
            // itself.
            value = argv[++i];
            given += " " + std::string(*value);
        }

        switch (entry->builtIn) {
            case BuiltIn::kHelp:
                // This ends the reading at once, so a mistake further along the line is not
                // reported.
                out << HelpText(program);
                return 0;
            case BuiltIn::kVersion:
                out << program.name << ' ' << program.version << '\n';
                return 0;
            case BuiltIn::kNone:
                if (const Refusal refusal = entry->option->take(value)) {
                    return refuse(given, *refusal);
                }
                break;
        }
    }

    // The list holds pointers taken from argv[1] on, each at most once, so it fits in the same
    // places and the strings themselves do not move.
    std::copy(qtArguments.begin(), qtArguments.end(), argv + 1);
    argc = 1 + int(qtArguments.size());
    // Keeps the null pointer that ends main's argv at its new end.
    argv[argc] = nullptr;
    return std::nullopt;
}

Refusal ParseNumber(std::string_view text, double lowest, double highest, double& number) {
    // from_chars accepts no leading plus. The one in "+-5" is left in place so that the text fails
    // as a number and is not read as -5.
    if (StartsWith(text, "+") && !StartsWith(text.substr(1), "-")) text.remove_prefix(1);
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    const bool whole = end == text.data() + text.size();
    const std::string range = "outside " + Shortest(lowest) + " to " + Shortest(highest);
    // from_chars leaves the result unset when out of range, so the text has to tell which side it
    // was. With trailing characters, as in "1e400x", it falls through to "not a number".
    if (error == std::errc::result_out_of_range && whole) {
        return TooCloseToZero(text) ? "too close to zero" : range;
    }
    // from_chars also reads "nan" and "inf" without an error. A NaN would pass the range check
    // below, as each comparison with it is false.
    if (error != std::errc() || !whole || std::isnan(parsed)) return "not a number";
    if (std::isinf(parsed)) return "not a finite number";
    if (parsed < lowest || parsed > highest) return range;
    number = parsed;
    return std::nullopt;
}

Option FlagOption(std::string_view name, std::string_view help, bool& into) {
    // The value is ignored because ParseCommandLine refuses one for kNothing before it calls this.
    return {name, Takes::kNothing, "", help, [&into](std::optional<std::string_view>) -> Refusal {
                into = true;
                return std::nullopt;
            }};
}

Option NoTrayOption(bool& into) {
    return FlagOption("no-tray", "no icon in the desktop's tray", into);
}

Option NoSettingsOption(bool& into) {
    return FlagOption("no-settings",
                      "start from the default limits and Alarm, and\n"
                      "keep no settings for the next run",
                      into);
}

}  // namespace kelvane::cli
