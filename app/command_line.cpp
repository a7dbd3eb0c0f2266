#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>
#include <vector>

namespace kelvane::cli {
namespace {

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
};

std::vector<Entry> EntriesOf(const Program& program) {
    std::vector<Entry> entries;
    for (const Option& option : program.options) {
        entries.push_back(
            {&option, BuiltIn::kNone, option.name, option.takes, option.valueName, option.help});
    }
    entries.push_back(
        {nullptr, BuiltIn::kHelp, "help", Takes::kNothing, "", "print this help and exit"});
    entries.push_back(
        {nullptr, BuiltIn::kVersion, "version", Takes::kNothing, "", "print the version and exit"});
    return entries;
}

std::string Spelling(const Entry& entry) {
    std::string text = "--" + std::string(entry.name);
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

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Shortest(double number) {
    std::ostringstream text;
    text << number;
    return text.str();
}

}  // namespace

std::string HelpText(const Program& program) {
    const std::vector<Entry> entries = EntriesOf(program);
    std::size_t width = 0;
    for (const Entry& entry : entries) width = std::max(width, Spelling(entry).size());

    std::ostringstream text;
    text << "Usage: " << program.name << " [OPTION]...\n" << program.summary << "\n\nOptions:\n";
    for (const Entry& entry : entries) {
        const std::string spelling = Spelling(entry);
        std::string_view help = entry.help;
        text << "  " << spelling << std::string(width - spelling.size() + 2, ' ');
        // Further lines of the help line up under its first.
        for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
            text << help.substr(0, end) << '\n' << std::string(width + 4, ' ');
            help.remove_prefix(end + 1);
        }
        text << help << '\n';
    }
    text << "\nArguments with one dash (-platform, -display, ...) are Qt's own.\n";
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
        if (optionsEnded || argument == "-" || !StartsWith(argument, "-")) {
            return refuse(argument, "unexpected argument (only options are taken)");
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!StartsWith(argument, "--")) {
            // Qt's, with its value if one follows.
            qtArguments.push_back(argv[i]);
            if (i + 1 < argc && !StartsWith(argv[i + 1], "-")) qtArguments.push_back(argv[++i]);
            continue;
        }

        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(2, equals - 2);
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return e.name == name; });
        if (entry == entries.end()) return refuse(argument, "unknown option");

        std::optional<std::string_view> value;
        std::string given(argument);
        if (equals != std::string_view::npos) {
            if (entry->takes == Takes::kNothing) return refuse(argument, "takes no value");
            value = argument.substr(equals + 1);
        } else if (entry->takes == Takes::kValue) {
            if (i + 1 >= argc) return refuse(argument, "needs a value: " + Spelling(*entry));
            value = argv[++i];
            given += " " + std::string(*value);
        }

        switch (entry->builtIn) {
            case BuiltIn::kHelp:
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

    std::copy(qtArguments.begin(), qtArguments.end(), argv + 1);
    argc = 1 + int(qtArguments.size());
    argv[argc] = nullptr;
    return std::nullopt;
}

Refusal ParseNumber(std::string_view text, double lowest, double highest, double& number) {
    if (StartsWith(text, "+") && !StartsWith(text.substr(1), "-")) text.remove_prefix(1);
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    const bool whole = end == text.data() + text.size();
    const std::string range = "outside " + Shortest(lowest) + " to " + Shortest(highest);
    if (error == std::errc::result_out_of_range && whole) return range;
    if (error != std::errc() || !whole || std::isnan(parsed)) return "not a number";
    if (std::isinf(parsed)) return "not a finite number";
    if (parsed < lowest || parsed > highest) return range;
    number = parsed;
    return std::nullopt;
}

}  // namespace kelvane::cli
