// SPDX-License-Identifier: MIT
// The command-line parser: options from a table, the built-in --help (-h)
// and --version, usage errors, and Qt's documented single-dash options left
// in argv, with their values; any other single-dash argument refused.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kelvane::cli::Option;
using kelvane::cli::Program;
using kelvane::cli::Refusal;
using kelvane::cli::Takes;

// A program with one option of each kind; every option taken is recorded
// as "name" or "name=value".
struct TestProgram {
    // Holds the calls in the order the parser made them, so a test can compare order as well as
    // content.
    std::vector<std::string> taken;
    std::vector<Option> options;
    Program program;

    // The handlers capture this, so a TestProgram has to stay where it was built: the handlers of
    // a copy would still write to the taken of the original.
    TestProgram() {
        // Builds a handler that only records. The inner lambda copies name, because the outer
        // one's parameter is gone by the time the parser calls the handler.
        auto record = [this](std::string name) {
            return [this, name](std::optional<std::string_view> value) -> Refusal {
                // Keeps a value left out apart from an empty one: --after is recorded as "after",
                // --after= as "after=".
                taken.push_back(value ? name + "=" + std::string(*value) : name);
                return std::nullopt;
            };
        };
        // The order of the table counts: the HelpText test expects the options listed in it.
        options = {
            {"temp", Takes::kValue, "CELSIUS", "a temperature\nfrom -55 to 125",
             [this](std::optional<std::string_view> value) -> Refusal {
                 double celsius = 0;
                 // The value is dereferenced unchecked, which relies on the parser refusing a bare
                 // --temp itself before it calls a handler; the MissingValue case holds it to
                 // that. A refusal is passed back as it is, and the parser puts the argument in
                 // front of it.
                 if (auto refusal = kelvane::cli::ParseNumber(*value, -55, 125, celsius)) {
                     return refusal;
                 }
                 std::ostringstream text;
                 // Prints the parsed number and not the text given, so the cases see what was
                 // read: "+5" comes out as "temp=5" and "70.5" as "temp=70.5".
                 text << "temp=" << celsius;
                 taken.push_back(text.str());
                 return std::nullopt;
             }},
            {"flag", Takes::kNothing, "", "a switch", record("flag")},
            {"after", Takes::kOptionalValue, "N", "from the start, or after N polls",
             record("after")},
        };
        // Has to come after options is filled, since the table is handed over here. The name and
        // version are what the refusals, the help text and the --version line are checked against.
        program = {"prog", "9.8.7.6", "Does things.", options, "More about it."};
    }
};

// What one parse did. An empty status means the program should go on and run; otherwise it is the
// exit status, 0 after help or version and 2 after a refusal.
struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
    std::vector<std::string> left;  // argv[1..argc) afterwards
};

// Runs the parser on an argv built like the one main gets. The arguments are taken by value
// because argv needs writable characters, and the strings have to live as long as the pointers to
// them.
Outcome Parse(TestProgram& test, std::vector<std::string> arguments) {
    // Must be done before any pointer is taken: inserting moves the strings, and a short string
    // keeps its characters inside the object, so earlier pointers would dangle.
    arguments.insert(arguments.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The closing null is not counted: for {"--flag"} the vector holds three pointers and argc is
    // 2.
    int argc = int(argv.size()) - 1;
    std::ostringstream out, err;
    Outcome outcome;
    // The parser lowers argc and closes up argv as it takes its own arguments, so both are read
    // again below for what is left.
    outcome.status = kelvane::cli::ParseCommandLine(test.program, argc, argv.data(), out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    // Checked with the new argc: after "-platform offscreen --flag" it has gone from 4 to 3, and
    // argv[3] must be null again. As this stands in the helper, it also covers parses that end in
    // a refusal, help or version.
    EXPECT_EQ(argv[argc], nullptr);
    EXPECT_STREQ(argv[0], "prog");
    // Copies the text, since the pointers die with arguments when this function returns.
    for (int i = 1; i < argc; ++i) outcome.left.push_back(argv[i]);
    return outcome;
}

// A command line that is accepted, with the handler calls it should cause and the arguments that
// should stay in argv, both in order. The name becomes part of the test's name, so it must be
// unique in its suite and made of letters, digits or underscores.
struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> taken;
    std::vector<std::string> leftForQt;
};

// Cases print by name, not as bytes.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

// Every option Qt documents for QGuiApplication and QApplication, each with
// a value where it takes one: all of it is Qt's.
const std::vector<std::string> kEveryQtOption = {"-platform",
                                                 "xcb:nograb",
                                                 "-platformpluginpath",
                                                 "/p",
                                                 "-platformtheme",
                                                 "gtk3",
                                                 "-plugin",
                                                 "evdevtouch",
                                                 "-qmljsdebugger=port:1234,block",
                                                 "-qwindowgeometry",
                                                 "100x100+50+50",
                                                 "-qwindowicon",
                                                 "i.png",
                                                 "-qwindowtitle",
                                                 "T",
                                                 "-reverse",
                                                 "-session",
                                                 "s1",
                                                 "-display",
                                                 ":0",
                                                 "-geometry",
                                                 "10x10",
                                                 "-style",
                                                 "fusion",
                                                 "-style=windows",
                                                 "-stylesheet",
                                                 "a.qss",
                                                 "-stylesheet=b.qss",
                                                 "-widgetcount"};

class ProgramRuns : public ::testing::TestWithParam<RunCase> {};

// Each case gets a fresh TestProgram, so nothing recorded by one shows up in another. The two
// streams must stay empty, because a program that goes on to run has nothing to say yet.
TEST_P(ProgramRuns, TakesItsOptionsAndLeavesQtsArguments) {
    TestProgram test;
    const Outcome outcome = Parse(test, GetParam().arguments);
    // A wrongly refused case shows the refusal's text here, which tells more than the status does.
    EXPECT_EQ(outcome.status, std::nullopt) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(test.taken, GetParam().taken);
    EXPECT_EQ(outcome.left, GetParam().leftForQt);
}

// The cases fix where a value may stand. A required one follows the equals sign or comes as the
// next argument, even "-5"; an optional one only follows the equals sign. A "--" is consumed and
// not left for Qt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRuns,
    ::testing::Values(
        RunCase{"Nothing", {}, {}, {}}, RunCase{"Flag", {"--flag"}, {"flag"}, {}},
        RunCase{"ValueAfterEquals", {"--temp=70.5"}, {"temp=70.5"}, {}},
        RunCase{"ValueAsNextArgument", {"--temp", "70"}, {"temp=70"}, {}},
        RunCase{"NegativeValueAsNextArgument", {"--temp", "-5"}, {"temp=-5"}, {}},
        RunCase{"PlusSign", {"--temp=+5"}, {"temp=5"}, {}},
        RunCase{"EdgesOfTheRange", {"--temp=-55", "--temp=125"}, {"temp=-55", "temp=125"}, {}},
        RunCase{"OptionalValueLeftOut", {"--after"}, {"after"}, {}},
        RunCase{"OptionalValueGiven", {"--after=3"}, {"after=3"}, {}},
        RunCase{"OptionalValueEmpty", {"--after="}, {"after="}, {}},
        RunCase{"InCommandLineOrder",
                {"--after", "--flag", "--after=2"},
                {"after", "flag", "after=2"},
                {}},
        RunCase{"QtOptionWithValue",
                {"-platform", "offscreen", "--flag"},
                {"flag"},
                {"-platform", "offscreen"}},
        RunCase{"QtOptionsAround",
                {"-reverse", "--flag", "-style=fusion", "-display", ":1"},
                {"flag"},
                {"-reverse", "-style=fusion", "-display", ":1"}},
        // Qt takes the next argument as the value, whatever it looks like.
        RunCase{"QtValueWithADash",
                {"-qwindowtitle", "-x", "--flag"},
                {"flag"},
                {"-qwindowtitle", "-x"}},
        RunCase{"EveryDocumentedQtOption", kEveryQtOption, {}, kEveryQtOption},
        RunCase{"DoubleDashEndsOptions", {"--flag", "--"}, {"flag"}, {}}),
    [](const auto& info) { return info.param.name; });

struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* line;  // what stderr says, without "prog: " and the hint
};

// GoogleTest finds this through the argument's type, so it has to stay in the same namespace as
// RefusedCase.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class ProgramRefuses : public ::testing::TestWithParam<RefusedCase> {};

// Looks at neither test.taken nor outcome.left, so what happens to good options ahead of the fault
// is left open here.
TEST_P(ProgramRefuses, WithOneLineNamingTheArgumentAndStatus2) {
    TestProgram test;
    const Outcome outcome = Parse(test, GetParam().arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    // Compares all of stderr, so a second fault or an extra line fails as well. For --nope the
    // whole text is "prog: --nope: unknown option; try 'prog --help'" and a newline.
    EXPECT_EQ(outcome.err, "prog: " + std::string(GetParam().line) + "; try 'prog --help'\n");
}

// The argument is quoted as it was typed: "--temp=nan" when joined, "--temp NaN" when the value
// came separately. Where the remedy is known, the line spells it out with the user's own value, as
// in "-temp=50: takes two dashes: --temp=50".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRefuses,
    ::testing::Values(
        RefusedCase{"UnknownOption", {"--nope"}, "--nope: unknown option"},
        RefusedCase{"UnknownAfterGoodOnes", {"--flag", "--nope=1"}, "--nope=1: unknown option"},
        RefusedCase{"QtSpellingWithTwoDashes", {"--platform", "xcb"}, "--platform: unknown option"},
        RefusedCase{"ValueForASwitch", {"--flag=1"}, "--flag=1: takes no value"},
        RefusedCase{"ValueForHelp", {"--help=all"}, "--help=all: takes no value"},
        RefusedCase{"MissingValue", {"--temp"}, "--temp: needs a value: --temp=CELSIUS"},
        RefusedCase{"NaN", {"--temp=nan"}, "--temp=nan: not a number"},
        RefusedCase{"NaNAsNextArgument", {"--temp", "NaN"}, "--temp NaN: not a number"},
        RefusedCase{"Infinity", {"--temp=inf"}, "--temp=inf: not a finite number"},
        RefusedCase{"MinusInfinity", {"--temp=-infinity"}, "--temp=-infinity: not a finite number"},
        RefusedCase{"AboveTheRange", {"--temp=125.5"}, "--temp=125.5: outside -55 to 125"},
        RefusedCase{"BelowTheRange", {"--temp=-55.5"}, "--temp=-55.5: outside -55 to 125"},
        RefusedCase{"TooBigForADouble", {"--temp=1e999"}, "--temp=1e999: outside -55 to 125"},
        RefusedCase{
            "TooCloseToZeroForADouble", {"--temp=1e-400"}, "--temp=1e-400: too close to zero"},
        RefusedCase{"Empty", {"--temp="}, "--temp=: not a number"},
        RefusedCase{"TrailingCharacters", {"--temp=70C"}, "--temp=70C: not a number"},
        RefusedCase{"Hexadecimal", {"--temp=0x10"}, "--temp=0x10: not a number"},
        RefusedCase{"TwoSigns", {"--temp=+-5"}, "--temp=+-5: not a number"},
        RefusedCase{"StrayArgument",
                    {"--flag", "stray"},
                    "stray: unexpected argument (only options are taken)"},
        RefusedCase{"OptionalValueNotAsNextArgument",
                    {"--after", "3"},
                    "3: unexpected argument (only options are taken)"},
        RefusedCase{"Dash", {"-"}, "-: unexpected argument (only options are taken)"},
        RefusedCase{"AfterDoubleDash",
                    {"--", "--flag"},
                    "--flag: unexpected argument (only options are taken)"},
        RefusedCase{"FirstFaultBeforeHelp", {"--temp=nan", "--help"}, "--temp=nan: not a number"},
        // One dash is Qt's; the program's own options, built-in ones too, take two.
        RefusedCase{"OwnOptionWithOneDash", {"-temp=50"}, "-temp=50: takes two dashes: --temp=50"},
        RefusedCase{"OwnOptionWithOneDashAndItsValueNext",
                    {"-temp", "50"},
                    "-temp: takes two dashes: --temp"},
        RefusedCase{"OwnSwitchWithOneDash", {"-flag"}, "-flag: takes two dashes: --flag"},
        RefusedCase{"HelpSpelledOutWithOneDash", {"-help"}, "-help: takes two dashes: --help"},
        RefusedCase{"VersionWithOneDash", {"-version"}, "-version: takes two dashes: --version"},
        RefusedCase{"ShortHelpWithAValue", {"-h=1"}, "-h=1: unknown option"},
        RefusedCase{"UnknownWithOneDash", {"-x"}, "-x: unknown option"},
        // Qt's xcb platform reads it, but Qt does not document it.
        RefusedCase{"UndocumentedQtOption", {"-nograb"}, "-nograb: unknown option"},
        RefusedCase{"QtOptionWithoutItsValue",
                    {"--flag", "-platform"},
                    "-platform: needs a value: -platform VALUE"},
        RefusedCase{"QtOptionWithoutItsEqualsValue",
                    {"-qmljsdebugger"},
                    "-qmljsdebugger: needs a value: -qmljsdebugger=VALUE"},
        RefusedCase{"QtOptionWithEqualsWhereQtTakesTheNext",
                    {"-platform=xcb"},
                    "-platform=xcb: takes its value as the next argument: -platform xcb"},
        RefusedCase{"QtSwitchWithAValue", {"-reverse=1"}, "-reverse=1: takes no value"}),
    [](const auto& info) { return info.param.name; });

// Arguments are read from left to right and help ends the reading, so the --nope after it is not
// reported; a fault ahead of it wins, as FirstFaultBeforeHelp shows. In the last line, -h is still
// found after a Qt option and its value.
TEST(ProgramAnswers, HelpOnStdoutWithStatus0) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"--flag", "--help", "--nope"}, {"-h"}, {"-platform", "xcb", "-h"}}) {
        TestProgram test;
        const Outcome outcome = Parse(test, arguments);
        EXPECT_EQ(outcome.status, 0);
        // Only checks that the same text is printed; its wording is pinned down once, in the
        // HelpText test below.
        EXPECT_EQ(outcome.out, kelvane::cli::HelpText(test.program));
        EXPECT_EQ(outcome.err, "");
    }
}

// The line is made of the program's name, a space and its version. The Qt option in front shows
// that its value is skipped and not taken for a stray argument.
TEST(ProgramAnswers, VersionOnStdoutWithStatus0) {
    TestProgram test;
    const Outcome outcome = Parse(test, {"-platform", "xcb", "--version"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "prog 9.8.7.6\n");
    EXPECT_EQ(outcome.err, "");
}

// The widest entry sets the column: "--temp=CELSIUS" has 14 characters, so with two spaces on
// either side every description starts after 18. The line break inside a description is followed
// by the same 18 spaces. An optional value shows as [=N], and the built-in options come after the
// table's.
TEST(HelpText, ListsEveryOptionWithItsValueAndAlignsItsLines) {
    TestProgram test;
    EXPECT_EQ(kelvane::cli::HelpText(test.program),
              "Usage: prog [OPTION]...\n"
              "Does things.\n"
              "\n"
              "Options:\n"
              "  --temp=CELSIUS  a temperature\n"
              "                  from -55 to 125\n"
              "  --flag          a switch\n"
              "  --after[=N]     from the start, or after N polls\n"
              "  -h, --help      print this help and exit\n"
              "  --version       print the version and exit\n"
              "\n"
              "Qt's own options take one dash and go to Qt: -platform, -platformpluginpath,\n"
              "-platformtheme, -plugin, -qmljsdebugger=, -qwindowgeometry, -qwindowicon,\n"
              "-qwindowtitle, -reverse, -session, -display, -geometry, -style, -stylesheet,\n"
              "-widgetcount.\n"
              "\n"
              "More about it.\n");
}

// The number may be written only once it has passed every check. "126" is the telling case: it
// reads well and fails on the range alone. 42 is the mark because none of the texts could produce
// it.
TEST(ParseNumber, LeavesTheNumberAloneWhenRefusing) {
    for (const char* text : {"nan", "-nan", "inf", "126", "x", ""}) {
        double number = 42;
        EXPECT_TRUE(kelvane::cli::ParseNumber(text, -55, 125, number).has_value()) << text;
        EXPECT_EQ(number, 42) << text;
    }
}

// The direction has to come from the value, not from the sign of the exponent or its presence.
// "0.0001e-321" is 1e-325, below the smallest double, while "0.0001e312" is 1e308, which a double
// holds but the range does not. The exponents of twenty nines do not fit in 64 bits, so adding
// them up plainly would overflow.
TEST(ParseNumber, SaysWhichWayANumberLeavesADoublesRange) {
    // Enough zeros to leave a double's range, which ends near 1e308, without writing an exponent.
    const std::string zeros(400, '0');
    const struct {
        std::string text;
        const char* refusal;
    } cases[] = {
        {"1e-400", "too close to zero"},
        {"-1e-400", "too close to zero"},
        {"123e-500", "too close to zero"},
        {"0." + zeros + "1", "too close to zero"},
        {"0.0001e-321", "too close to zero"},
        {"1e-99999999999999999999", "too close to zero"},
        {"1e999", "outside -55 to 125"},
        {"-1e999", "outside -55 to 125"},
        {"1" + zeros, "outside -55 to 125"},
        {"0.0001e312", "outside -55 to 125"},
        {"1e99999999999999999999", "outside -55 to 125"},
        // Tiny, but a double holds it.
        {"1e-310", nullptr},
    };
    for (const auto& c : cases) {
        double number = 42;
        const kelvane::cli::Refusal refusal = kelvane::cli::ParseNumber(c.text, -55, 125, number);
        // A null refusal in the table means the text is accepted, and is turned into nullopt here
        // because a null pointer must not be read as text. The message is cut to 40 characters, as
        // some of the texts have over 400.
        EXPECT_EQ(refusal, c.refusal ? kelvane::cli::Refusal(c.refusal) : std::nullopt)
            << c.text.substr(0, 40);
    }
}

// The expected numbers are all exact in binary, so they can be compared without a tolerance.
TEST(ParseNumber, ReadsDecimalAndExponentForms) {
    struct Case {
        const char* text;
        double number;
    };
    for (const Case& c : {Case{"0", 0}, Case{"-0.5", -0.5}, Case{"47.5", 47.5}, Case{"1e2", 100},
                          Case{"1.25E1", 12.5}, Case{"+125", 125}}) {
        // NaN equals nothing, so a parser that accepts the text but never writes the number fails,
        // even for "0".
        double number = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(kelvane::cli::ParseNumber(c.text, -55, 125, number), std::nullopt) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

}  // namespace
