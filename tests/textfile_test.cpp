// SPDX-License-Identifier: MIT
// --textfile=DIR: DIR/kelvane.prom in Prometheus' text format, replaced
// whole at each poll, a lost sensor's temperature left out (never 0), and
// the output as promtool reads it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "history/prometheus_text.h"
#include "history/textfile.h"
#include "testing/scratch_directory.h"

namespace {

using kelvane::history::EscapeLabelValue;
using kelvane::history::PrometheusText;
using kelvane::history::Reading;
using kelvane::history::Sample;
using kelvane::history::Sources;
using kelvane::history::Textfile;

Sample Both(std::optional<int> system, std::optional<int> cpu) {
    return {std::chrono::system_clock::now(), Reading{system, 55, system && *system > 55},
            Reading{cpu, 65, cpu && *cpu > 65}};
}

const Sources kSources{"LM78", "LM75"};

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Textfile, BothSensorsAnswering) {
    EXPECT_EQ(PrometheusText(Both(56, 40), kSources),
              "# HELP kelvane_temperature_celsius Temperature at the last poll, in whole degrees "
              "Celsius (absent while the sensor gives no answer).\n"
              "# TYPE kelvane_temperature_celsius gauge\n"
              "kelvane_temperature_celsius{sensor=\"system\",source=\"LM78\"} 56\n"
              "kelvane_temperature_celsius{sensor=\"cpu\",source=\"LM75\"} 40\n"
              "# HELP kelvane_limit_celsius The limit above which the monitor warns.\n"
              "# TYPE kelvane_limit_celsius gauge\n"
              "kelvane_limit_celsius{sensor=\"system\"} 55\n"
              "kelvane_limit_celsius{sensor=\"cpu\"} 65\n"
              "# HELP kelvane_over_limit 1 while the temperature is above its limit, else 0.\n"
              "# TYPE kelvane_over_limit gauge\n"
              "kelvane_over_limit{sensor=\"system\"} 1\n"
              "kelvane_over_limit{sensor=\"cpu\"} 0\n"
              "# HELP kelvane_sensor_up 1 when the sensor answered the last poll, 0 when not.\n"
              "# TYPE kelvane_sensor_up gauge\n"
              "kelvane_sensor_up{sensor=\"system\"} 1\n"
              "kelvane_sensor_up{sensor=\"cpu\"} 1\n");
}

// A lost sensor is down, and its temperature is no line at all: a 0 would
// read as a cold machine on every graph.
TEST(Textfile, LostSensorIsDownWithNoTemperature) {
    const std::string text = PrometheusText(Both(std::nullopt, 0), kSources);
    EXPECT_EQ(text.find("kelvane_temperature_celsius{sensor=\"system\""), std::string::npos);
    EXPECT_NE(text.find("kelvane_temperature_celsius{sensor=\"cpu\",source=\"LM75\"} 0\n"),
              std::string::npos);
    EXPECT_NE(text.find("kelvane_sensor_up{sensor=\"system\"} 0\n"), std::string::npos);
    EXPECT_NE(text.find("kelvane_sensor_up{sensor=\"cpu\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("kelvane_over_limit{sensor=\"system\"} 0\n"), std::string::npos);

    // Neither answering: no temperature family at all, not an empty one.
    const std::string none = PrometheusText(Both(std::nullopt, std::nullopt), kSources);
    EXPECT_EQ(none.find("kelvane_temperature_celsius"), std::string::npos);
    EXPECT_NE(none.find("kelvane_sensor_up{sensor=\"cpu\"} 0\n"), std::string::npos);
}

TEST(Textfile, LabelValuesAreEscaped) {
    EXPECT_EQ(EscapeLabelValue(R"(a\b"c)"
                               "\n"
                               "d"),
              R"(a\\b\"c\nd)");
    EXPECT_EQ(EscapeLabelValue("coretemp-isa-0000/temp1"), "coretemp-isa-0000/temp1");
    const std::string text = PrometheusText(Both(50, 50), {"say \"hi\"", "C:\\cpu"});
    EXPECT_NE(text.find(R"(source="say \"hi\"")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(source="C:\\cpu")"), std::string::npos) << text;
}

// Each poll replaces the file by a rename: a reader that has the file open
// keeps the whole of what it opened, the path always names a whole file,
// and no temporary file is left in the directory.
TEST(Textfile, EachPollReplacesTheFileWhole) {
    const kelvane::testing::ScratchDirectory scratch;
    std::ostringstream err;
    const auto path = scratch.path() / "kelvane.prom";
    {
        Textfile textfile(scratch.path(), "kelvane", err);
        EXPECT_EQ(textfile.Path(), path.string());
        textfile.Write(Both(50, 60), kSources);
        std::ifstream opened(path);  // a scrape in the middle of the next poll
        struct stat first {};
        ASSERT_EQ(stat(path.c_str(), &first), 0);
        EXPECT_EQ(first.st_mode & 07777, 0644u) << "node_exporter must be able to read it";

        textfile.Write(Both(std::nullopt, 61), kSources);
        struct stat second {};
        ASSERT_EQ(stat(path.c_str(), &second), 0);
        EXPECT_NE(first.st_ino, second.st_ino) << "written in place, not replaced";
        std::ostringstream old;
        old << opened.rdbuf();
        EXPECT_EQ(old.str(), PrometheusText(Both(50, 60), kSources));
        EXPECT_EQ(Contents(path), PrometheusText(Both(std::nullopt, 61), kSources));

        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
            names.push_back(entry.path().filename());
        }
        EXPECT_EQ(names, std::vector<std::string>{"kelvane.prom"});
    }
    // The monitor gone, its metrics go too.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(err.str(), "");
}

TEST(Textfile, DirectoryThatCannotBeWrittenIsOneLineOnStderr) {
    const kelvane::testing::ScratchDirectory scratch;
    const auto missing = scratch.path() / "textfiles";
    std::ostringstream err;
    Textfile textfile(missing, "kelvane", err);
    for (int tick = 0; tick < 3; ++tick) textfile.Write(Both(50, 60), kSources);
    EXPECT_FALSE(textfile.Working());
    EXPECT_EQ(err.str(), "kelvane: --textfile: cannot write " +
                             (missing / "kelvane.prom").string() +
                             ": No such file or directory; the monitor goes on without it and "
                             "tries again at each poll (check that the directory exists and that "
                             "this user may write there)\n");
    std::filesystem::create_directory(missing);
    textfile.Write(Both(50, 60), kSources);
    EXPECT_TRUE(textfile.Working());
    EXPECT_TRUE(std::filesystem::exists(missing / "kelvane.prom"));
}

// promtool, Prometheus' own checker, reads each kind of file the monitor
// writes and finds nothing to say.
TEST(Textfile, PromtoolFindsTheFormatSound) {
#ifndef KELVANE_PROMTOOL
    // Skipped only where nobody asked for it: scripts/test.sh (and so CI)
    // installs promtool and asks.
    if (std::getenv("KELVANE_REQUIRE_PROMTOOL")) {
        FAIL() << "promtool was not found when the build was configured";
    }
    GTEST_SKIP() << "promtool was not found when the build was configured "
                    "(Debian's prometheus package; scripts/install-deps.sh installs it)";
#else
    const kelvane::testing::ScratchDirectory scratch;
    const Sample samples[] = {Both(56, 40), Both(std::nullopt, 70),
                              Both(std::nullopt, std::nullopt), Both(-3, 0)};
    for (const Sources& sources : {kSources, Sources{"it87-isa-0290/temp1 \"SYSTIN\"", "C:\\x"}}) {
        for (const Sample& sample : samples) {
            const auto file = scratch.path() / "metrics.prom";
            std::ofstream(file) << PrometheusText(sample, sources);
            const std::string command =
                std::string(KELVANE_PROMTOOL) + " check metrics < " + file.string() + " 2>&1";
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string said;
            char buffer[512];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
                said.append(buffer, n);
            }
            const int status = pclose(pipe);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said << "\n"
                                                                       << Contents(file);
            EXPECT_EQ(said, "") << Contents(file);
        }
    }
#endif
}

}  // namespace
