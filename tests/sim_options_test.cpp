// SPDX-License-Identifier: MIT
// kelvane-sim's command line: what it takes and refuses, and how the board
// starts from it.

#include "app/sim_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "sim/board/simulated_board.h"
#include "sim/panel/board_panel.h"
#include "sim/panel/default_board.h"
#include "sim/panel/start_board.h"
#include "testing/fake_host_sensors.h"
#include "testing/monitor_session.h"
#include "winfw/framework.h"

namespace {

using kelvane::sim::board::SimulatedBoard;
using kelvane::testing::MonitorSession;

// Command lines go through the real parser and are followed as far as the board. ParseSim returns
// the status, the error text and the StartSettings; the first tests stop there and check what is
// taken or refused. An empty status means that parsing went through, and 2 is a refusal. The later
// tests hand the settings to ApplyStartSettings, on a panel or straight on a board, and look at
// the board's state. Settings that name a later poll take effect only while a monitor ticks and
// the panel counts its polls.
struct Parsed {
    std::optional<int> status;
    std::string err;
    kelvane::sim::panel::StartSettings settings;
};

// Takes the arguments by value, because it adds the program's name in front and the parser needs
// writable characters, as main's argv has.
Parsed ParseSim(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "kelvane-sim");
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, so the insertion above has to come first:
    // a later one could move the strings and leave the pointers dangling.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The closing null pointer is in argv but not in the count, as for main: one argument gives
    // three entries and an argc of 2.
    int argc = int(argv.size()) - 1;
    Parsed parsed;
    // The options write into parsed.settings, the only way the values get out of the parser, so
    // parsed has to exist before they do.
    const auto options = kelvane::cli::SimOptions(parsed.settings);
    std::ostringstream out, err;
    parsed.status = kelvane::cli::ParseCommandLine(kelvane::cli::SimProgram(options), argc,
                                                   argv.data(), out, err);
    // Only the error text is kept; what goes to out is dropped.
    parsed.err = err.str();
    return parsed;
}

// "--lm78=-5.5" -> "lm78_minus5_5".
std::string TestName(std::string argument) {
    std::string name;
    // Skips the leading "--"; substr would throw for an argument shorter than two characters.
    // GoogleTest wants unique names made of letters, digits and underscores, which is what the
    // loop produces.
    for (char c : argument.substr(2)) {
        // The cast matters because isalnum is undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (c == '-') {
            // Spelled out so that a sign is not lost among the underscores. Hyphens inside an
            // option's name are treated alike: "--stuck-busy=-1" becomes "stuckminusbusy_minus1".
            name += "minus";
        } else {
            // The equals sign lands here, which keeps "--lm78-on=" and "--lm78-on" apart as test
            // names.
            name += '_';
        }
    }
    return name;
}

struct Accepted {
    const char* argument;
    // Empty means that the argument must leave this chip unset. Both chips are compared in each
    // case, so a value written to the wrong one fails.
    std::optional<double> lm78;
    std::optional<double> lm75;
    friend void PrintTo(const Accepted& a, std::ostream* out) { *out << a.argument; }
};

class SimTemperatures : public ::testing::TestWithParam<Accepted> {};

TEST_P(SimTemperatures, SetTheChipNamed) {
    const Parsed parsed = ParseSim({GetParam().argument});
    EXPECT_EQ(parsed.status, std::nullopt) << parsed.err;
    EXPECT_EQ(parsed.settings.lm78Celsius, GetParam().lm78);
    EXPECT_EQ(parsed.settings.lm75Celsius, GetParam().lm75);
}

// The ends of the range, -55 and 125, are accepted; SimRefuses below tries -56 and 125.5, just
// outside.
INSTANTIATE_TEST_SUITE_P(Values, SimTemperatures,
                         ::testing::Values(Accepted{"--lm78=-55", -55, std::nullopt},
                                           Accepted{"--lm78=125", 125, std::nullopt},
                                           Accepted{"--lm78=47", 47, std::nullopt},
                                           Accepted{"--lm75=70.5", std::nullopt, 70.5},
                                           Accepted{"--lm75=-3", std::nullopt, -3}),
                         [](const auto& info) { return TestName(info.param.argument); });

class SimRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(SimRefuses, NonFiniteAndOutOfRangeTemperatures) {
    const Parsed parsed = ParseSim({GetParam()});
    EXPECT_EQ(parsed.status, 2);
    // A refused value must not reach the settings, not even when it parsed as a number, like
    // 125.5.
    EXPECT_EQ(parsed.settings.lm78Celsius, std::nullopt);
    EXPECT_EQ(parsed.settings.lm75Celsius, std::nullopt);
    // rfind from position 0 can match only at the start, so this asks whether the text begins with
    // the program's name and the argument as typed.
    EXPECT_EQ(parsed.err.rfind("kelvane-sim: " + std::string(GetParam()) + ": ", 0), 0)
        << parsed.err;
    // The first line break has to be the last character. For an empty text both sides would be
    // npos and agree; the prefix check above is what fails then.
    EXPECT_EQ(parsed.err.find('\n'), parsed.err.size() - 1) << "one line";
}

INSTANTIATE_TEST_SUITE_P(Values, SimRefuses,
                         ::testing::Values("--lm75=nan", "--lm78=nan", "--lm75=inf", "--lm78=-inf",
                                           "--lm75=125.5", "--lm78=-56", "--lm75=", "--lm78=warm"),
                         [](const auto& info) { return TestName(info.param); });

// The board's options: counts of polls, the LM78's interfaces and the
// speed take whole numbers and names only, and each refusal is one line
// naming the argument.
class SimRefusesBoardValues : public ::testing::TestWithParam<const char*> {};

TEST_P(SimRefusesBoardValues, WithOneLineNamingTheArgument) {
    const Parsed parsed = ParseSim({GetParam()});
    EXPECT_EQ(parsed.status, 2);
    EXPECT_EQ(parsed.err.rfind("kelvane-sim: " + std::string(GetParam()) + ": ", 0), 0)
        << parsed.err;
    EXPECT_EQ(parsed.err.find('\n'), parsed.err.size() - 1) << "one line";
}

// Besides malformed numbers the list has values that are too large, missing or unwanted: 1000000
// is past the limit for a count of polls, "--lm78-on" ends the command line with nothing to take,
// and the plain switches --no-host and --no-lm75 refuse any value.
INSTANTIATE_TEST_SUITE_P(
    Values, SimRefusesBoardValues,
    ::testing::Values("--stuck-busy=nan", "--error-bit=inf", "--garbage-data0=-inf",
                      "--lm78-stops-after=nan", "--lm75-stops-after=inf", "--stuck-busy=-1",
                      "--error-bit=1.5", "--garbage-data0=", "--lm78-stops-after=1000000",
                      "--lm75-stops-after=two", "--lm78-stops-after", "--lm78-on=pci",
                      "--lm78-on=", "--lm78-on", "--no-host=1", "--no-lm75=yes", "--speed=0",
                      "--speed=1001", "--speed=nan", "--speed=inf", "--speed=2.5"),
    [](const auto& info) { return TestName(info.param); });

TEST(SimSpeed, TakesAWholeFactorFromOneToAThousand) {
    // Without the option the speed is 1, so the setting always has a usable value.
    EXPECT_EQ(ParseSim({}).settings.speed, 1u);
    // The first element names std::pair to give the list its type. "1e2" is taken because the
    // value is whole, however it is spelled, while 2.5 is refused above.
    for (const auto& [argument, speed] : {std::pair{"--speed=1", 1u},
                                          {"--speed=10", 10u},
                                          {"--speed=1000", 1000u},
                                          {"--speed=1e2", 100u}}) {
        SCOPED_TRACE(argument);
        const Parsed parsed = ParseSim({argument});
        EXPECT_EQ(parsed.status, std::nullopt) << parsed.err;
        EXPECT_EQ(parsed.settings.speed, speed);
    }
}

// Every option of the board, from the command line through the panel to
// the board, and on to the monitor's polls: what it sets is off on the
// default board, and on from the start or from the poll it names on.
struct BoardCase {
    std::vector<std::string> arguments;
    const char* what;
    // Tells from the board alone whether the option has taken effect; it must be false on the
    // default board.
    bool (*set)(const SimulatedBoard&);
    // An option that lets N polls pass shows at poll N + 1: "--lm78-stops-after=2" gives 3. N = 0
    // is the exception and gives 0, not 1, as the fault is then there before any poll.
    int firstPoll;  // 0: from the start, before the monitor looks for the chips
    friend void PrintTo(const BoardCase& c, std::ostream* out) { *out << c.what; }
};

bool HostAbsent(const SimulatedBoard& b) { return !b.HostPresent(); }
// Both interfaces are checked because the default board has the LM78 on both: finding it on ISA
// would not show that the option did anything.
bool Lm78OnIsaOnly(const SimulatedBoard& b) { return b.Lm78IsaPresent() && !b.Lm78SmbusPresent(); }
bool Lm78OnSmbusOnly(const SimulatedBoard& b) {
    return !b.Lm78IsaPresent() && b.Lm78SmbusPresent();
}
bool Lm78Nowhere(const SimulatedBoard& b) { return !b.Lm78IsaPresent() && !b.Lm78SmbusPresent(); }
bool Lm75Absent(const SimulatedBoard& b) { return !b.Lm75Present(); }
bool Lm78Silent(const SimulatedBoard& b) { return b.GetFaults().lm78StopsAnswering; }
bool Lm75Silent(const SimulatedBoard& b) { return b.GetFaults().lm75StopsAnswering; }
bool StuckBusy(const SimulatedBoard& b) { return b.GetFaults().hostStuckBusy; }
bool ErrorBit(const SimulatedBoard& b) { return b.GetFaults().errorBitStuck; }
bool Garbage(const SimulatedBoard& b) { return b.GetFaults().garbageInData0; }

class SimBoardOptions : public ::testing::TestWithParam<BoardCase> {
protected:
    // The panel is already built when this body runs, so the default board is set up beneath it.
    SimBoardOptions() {
        board.SetSleeps(false);
        kelvane::sim::panel::SetUpDefaultBoard(board);
    }
    // Cleared before the members go: harness is destroyed ahead of app, which must not be left
    // pointing at a window that has gone.
    ~SimBoardOptions() override { app.m_pMainWnd = nullptr; }

    // A stuck host's waits run to their time bound: a quarter of a millisecond.
    kelvane::base::ScopedTimeCompression clock{1000};
    CWinApp app{"KELVANE"};  // the monitor is the main window, as in kelvane-sim
    // Stands above harness and panel because both are built on it; members are made from top to
    // bottom and destroyed in reverse.
    SimulatedBoard board;
    kelvane::testing::FakeHostSensors sensors;
    MonitorSession harness{board};
    kelvane::sim::panel::BoardPanel panel{board, sensors};  // counts the main window's polls
};

TEST_P(SimBoardOptions, SetTheBoardFromTheStartOrFromThePollTheyName) {
    const BoardCase& c = GetParam();
    // Without this, a case whose option does nothing could still pass.
    ASSERT_FALSE(c.set(board)) << "the default board";
    Parsed parsed = ParseSim(c.arguments);
    ASSERT_EQ(parsed.status, std::nullopt) << parsed.err;

    // Has to come before Open: an absent chip or a fault from the start must be in place when the
    // monitor looks for the chips.
    kelvane::sim::panel::ApplyStartSettings(parsed.settings, panel);
    EXPECT_EQ(c.set(board), c.firstPoll == 0) << "before the monitor starts";

    harness.Open();
    // Runs at least two polls, so that a setting made at the start is also seen to last. With
    // firstPoll 4 it expects the fault to be off at polls 1 to 3 and on at 4.
    for (int poll = 1; poll <= std::max(c.firstPoll, 2); ++poll) {
        SCOPED_TRACE("poll " + std::to_string(poll));
        harness.Tick();
        // The count starts with the first tick; opening the monitor is not a poll.
        EXPECT_EQ(panel.Polls(), std::uint64_t(poll));
        EXPECT_EQ(c.set(board), poll >= c.firstPoll);
    }
}

// Both spellings of a value are covered, after an equals sign and as the next argument. The three
// host faults may also stand without a value, which means the same as 0.
INSTANTIATE_TEST_SUITE_P(
    Options, SimBoardOptions,
    ::testing::Values(BoardCase{{"--no-host"}, "NoHost", HostAbsent, 0},
                      BoardCase{{"--lm78-on=isa"}, "Lm78OnIsa", Lm78OnIsaOnly, 0},
                      BoardCase{{"--lm78-on", "smbus"}, "Lm78OnSmbus", Lm78OnSmbusOnly, 0},
                      BoardCase{{"--lm78-on=none"}, "Lm78OnNone", Lm78Nowhere, 0},
                      BoardCase{{"--no-lm75"}, "NoLm75", Lm75Absent, 0},
                      BoardCase{{"--lm78-stops-after=0"}, "Lm78StopsFromTheStart", Lm78Silent, 0},
                      BoardCase{{"--lm78-stops-after=2"}, "Lm78StopsAfter2", Lm78Silent, 3},
                      BoardCase{{"--lm75-stops-after", "1"}, "Lm75StopsAfter1", Lm75Silent, 2},
                      BoardCase{{"--stuck-busy"}, "StuckBusy", StuckBusy, 0},
                      BoardCase{{"--stuck-busy=0"}, "StuckBusyAfter0", StuckBusy, 0},
                      BoardCase{{"--stuck-busy=3"}, "StuckBusyAfter3", StuckBusy, 4},
                      BoardCase{{"--error-bit"}, "ErrorBit", ErrorBit, 0},
                      BoardCase{{"--error-bit=1"}, "ErrorBitAfter1", ErrorBit, 2},
                      BoardCase{{"--garbage-data0"}, "GarbageData0", Garbage, 0},
                      BoardCase{{"--garbage-data0=2"}, "GarbageData0After2", Garbage, 3}),
    [](const auto& info) { return std::string(info.param.what); });

// The temperatures go to the chips as manual ones, whatever sensor the
// panel followed before.
TEST(SimStartTemperatures, SetTheChipsByHand) {
    SimulatedBoard board;
    kelvane::testing::FakeHostSensors sensors;
    const std::size_t cpu = sensors.Add("coretemp-isa-0000", "Package id 0", 52.0);
    kelvane::sim::panel::BoardPanel panel(board, sensors, [] { return nullptr; });
    // Followed first, so that the manual value has a source to displace; otherwise the check for
    // an empty source below would prove nothing.
    panel.SetSource(kelvane::sim::panel::SimChip::kLm75, cpu);

    const Parsed parsed = ParseSim({"--lm78=-3.5", "--lm75=70.5"});
    ASSERT_EQ(parsed.status, std::nullopt) << parsed.err;
    kelvane::sim::panel::ApplyStartSettings(parsed.settings, panel);

    EXPECT_EQ(panel.Source(kelvane::sim::panel::SimChip::kLm75), std::nullopt);
    EXPECT_DOUBLE_EQ(board.Lm75Temperature(), 70.5);
    EXPECT_DOUBLE_EQ(board.Lm78Temperature(), -4);  // whole degrees, rounded down
}

}  // namespace

namespace {

// How a board stands, as far as the command line sets it.
struct BoardState {
    bool host, lm78Isa, lm78Smbus, lm75;
    kelvane::sim::board::Faults faults;
    double lm78, lm75Celsius;
    // Compares field by field, with temperatures exact. A new member of Faults goes unnoticed here
    // until it is added to both tie lists.
    bool operator==(const BoardState& o) const {
        return std::tie(host, lm78Isa, lm78Smbus, lm75, faults.hostStuckBusy, faults.errorBitStuck,
                        faults.garbageInData0, faults.lm78StopsAnswering, faults.lm75StopsAnswering,
                        lm78, lm75Celsius) ==
               std::tie(o.host, o.lm78Isa, o.lm78Smbus, o.lm75, o.faults.hostStuckBusy,
                        o.faults.errorBitStuck, o.faults.garbageInData0,
                        o.faults.lm78StopsAnswering, o.faults.lm75StopsAnswering, o.lm78,
                        o.lm75Celsius);
    }
};

// Fills BoardState by position. The first four values are all bool, so two swapped ones would
// still compile.
BoardState StateOf(const SimulatedBoard& b) {
    return {b.HostPresent(), b.Lm78IsaPresent(),  b.Lm78SmbusPresent(), b.Lm75Present(),
            b.GetFaults(),   b.Lm78Temperature(), b.Lm75Temperature()};
}

// kelvane-sim sets the board from its command line before Qt starts, so that
// the monitor can look for the chips meanwhile, and the panel then finds
// the board so: straight on the board, the settings must come out as the
// panel's controls make them.
TEST(SimStartSettings, OnTheBoardComeOutAsThePanelsControlsSetThem) {
    // Fractions such as 124.9, 70.3 and -0.26 make both routes turn the same argument into what a
    // chip can hold, so a difference in rounding between them would show.
    const std::vector<std::vector<std::string>> commandLines = {
        {},
        {"--no-host"},
        {"--lm78-on=isa", "--no-lm75"},
        {"--lm78-on=smbus"},
        {"--lm78-on=none"},
        {"--stuck-busy", "--error-bit", "--garbage-data0"},
        {"--lm78-stops-after=0", "--lm75-stops-after=0"},
        {"--stuck-busy=3", "--lm75-stops-after=2"},  // later: not on the board yet
        {"--lm78=-3.5", "--lm75=70.5"},
        {"--lm78=124.9", "--lm75=70.3"},
        {"--lm78=-55", "--lm75=-0.26"},
        {"--lm75=125", "--lm75=47.25"},
    };
    for (const auto& arguments : commandLines) {
        std::string shown;
        for (const std::string& a : arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        const Parsed parsed = ParseSim(arguments);
        ASSERT_EQ(parsed.status, std::nullopt) << parsed.err;

        // Two boards from the same start, one for each route, so that neither can cover up for the
        // other.
        SimulatedBoard straight, throughPanel;
        kelvane::sim::panel::SetUpDefaultBoard(straight);
        kelvane::sim::panel::SetUpDefaultBoard(throughPanel);
        kelvane::testing::FakeHostSensors sensors;
        kelvane::sim::panel::ApplyStartSettings(parsed.settings, straight);
        // No monitor is found, so no poll is counted, and a fault due after three polls stays off
        // on both boards.
        kelvane::sim::panel::BoardPanel panel(throughPanel, sensors, [] { return nullptr; });
        kelvane::sim::panel::ApplyStartSettings(parsed.settings, panel);
        EXPECT_EQ(StateOf(straight), StateOf(throughPanel));

        // And the panel made on the board set so leaves it as it is.
        const BoardState before = StateOf(straight);
        kelvane::sim::panel::BoardPanel later(straight, sensors, [] { return nullptr; });
        // The same settings are applied a second time to a board that already has them; that has
        // to change nothing.
        kelvane::sim::panel::ApplyStartSettings(parsed.settings, later);
        EXPECT_EQ(StateOf(straight), before);
    }
}

}  // namespace
