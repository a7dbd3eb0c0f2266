// kelvane-sim's command line: the start temperatures it takes and refuses.

#include "sim/sim_options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Parsed {
    std::optional<int> status;
    std::string err;
    kelvane::sim::StartSettings settings;
};

Parsed ParseSim(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "kelvane-sim");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = int(argv.size()) - 1;
    Parsed parsed;
    const auto options = kelvane::sim::SimOptions(parsed.settings);
    std::ostringstream out, err;
    parsed.status = kelvane::cli::ParseCommandLine(kelvane::sim::SimProgram(options), argc,
                                                   argv.data(), out, err);
    parsed.err = err.str();
    return parsed;
}

// "--lm78=-5.5" -> "lm78_minus5_5".
std::string TestName(std::string argument) {
    std::string name;
    for (char c : argument.substr(2)) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (c == '-') {
            name += "minus";
        } else {
            name += '_';
        }
    }
    return name;
}

struct Accepted {
    const char* argument;
    std::optional<double> lm78;
    std::optional<double> lm75;
};

class SimTemperatures : public ::testing::TestWithParam<Accepted> {};

TEST_P(SimTemperatures, SetTheChipNamed) {
    const Parsed parsed = ParseSim({GetParam().argument});
    EXPECT_EQ(parsed.status, std::nullopt) << parsed.err;
    EXPECT_EQ(parsed.settings.lm78Celsius, GetParam().lm78);
    EXPECT_EQ(parsed.settings.lm75Celsius, GetParam().lm75);
}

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
    EXPECT_EQ(parsed.settings.lm78Celsius, std::nullopt);
    EXPECT_EQ(parsed.settings.lm75Celsius, std::nullopt);
    EXPECT_EQ(parsed.err.rfind("kelvane-sim: " + std::string(GetParam()) + ": ", 0), 0)
        << parsed.err;
    EXPECT_EQ(parsed.err.find('\n'), parsed.err.size() - 1) << "one line";
}

INSTANTIATE_TEST_SUITE_P(Values, SimRefuses,
                         ::testing::Values("--lm75=nan", "--lm78=nan", "--lm75=inf", "--lm78=-inf",
                                           "--lm75=125.5", "--lm78=-56", "--lm75=", "--lm78=warm"),
                         [](const auto& info) { return TestName(info.param); });

}  // namespace
