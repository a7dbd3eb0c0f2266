// SPDX-License-Identifier: MIT
// --log=FILE: a header when the file is new, one line per poll with empty
// fields for a reading without an answer, a rotated file opened again, and
// a file that cannot be written told of once while the program goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "history/csv_log.h"
#include "history/local_time.h"
#include "testing/scratch_directory.h"

namespace {

using kelvane::history::CsvHeader;
using kelvane::history::CsvLine;
using kelvane::history::CsvLog;
using kelvane::history::IsoLocalTime;
using kelvane::history::Reading;
using kelvane::history::Sample;
using kelvane::history::Sources;
using kelvane::history::WallTime;

// 2027-01-03T12:00:00Z plus `second`.
Sample At(int second, std::optional<int> system, std::optional<int> cpu) {
    const WallTime noon = std::chrono::sys_days{std::chrono::year{2027} / 1 / 3} +
                          std::chrono::hours(12) + std::chrono::seconds(second);
    return {noon, Reading{system, 55, system && *system > 55}, Reading{cpu, 65, cpu && *cpu > 65}};
}

const Sources kSources{"LM78", "LM75"};

std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

long LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// The zone for the life of the object.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

TEST(CsvLog, TimesAreLocalWithTheirOffset) {
    struct Case {
        const char* zone;
        const char* text;
    };
    // POSIX zones count west of UTC as positive; the offsets written count east.
    for (const Case& c :
         {Case{"UTC0", "2027-01-03T12:00:00+00:00"}, Case{"CET-1", "2027-01-03T13:00:00+01:00"},
          Case{"<-0330>3:30", "2027-01-03T08:30:00-03:30"},
          Case{"<+0545>-5:45", "2027-01-03T17:45:00+05:45"}}) {
        SCOPED_TRACE(c.zone);
        const ScopedZone zone(c.zone);
        EXPECT_EQ(IsoLocalTime(At(0, 1, 1).time), c.text);
    }
}

TEST(CsvLog, LineHoldsEachReadingLimitOverFlagAndSource) {
    const ScopedZone zone("UTC0");
    EXPECT_EQ(CsvHeader(),
              "time,system_celsius,cpu_celsius,system_limit_celsius,cpu_limit_celsius,"
              "system_over_limit,cpu_over_limit,system_source,cpu_source");
    EXPECT_EQ(CsvLine(At(0, 56, 40), kSources),
              "2027-01-03T12:00:00+00:00,56,40,55,65,1,0,LM78,LM75");
    // No answer is an empty field, never 0; 0 and below zero are readings.
    EXPECT_EQ(CsvLine(At(0, std::nullopt, 0), kSources),
              "2027-01-03T12:00:00+00:00,,0,55,65,0,0,LM78,LM75");
    EXPECT_EQ(CsvLine(At(0, -3, std::nullopt), kSources),
              "2027-01-03T12:00:00+00:00,-3,,55,65,0,0,LM78,LM75");
    Sample noLimit = At(0, 50, 50);
    noLimit.cpu.limit.reset();
    EXPECT_EQ(CsvLine(noLimit, kSources), "2027-01-03T12:00:00+00:00,50,50,55,,0,0,LM78,LM75");
    // A source name with a comma or a quote stays one field.
    EXPECT_EQ(CsvLine(At(0, 50, 50), {"it87,temp1", "say \"cpu\""}),
              "2027-01-03T12:00:00+00:00,50,50,55,65,0,0,\"it87,temp1\",\"say \"\"cpu\"\"\"");
}

TEST(CsvLog, HeaderOnlyWhenTheFileIsNew) {
    const ScopedZone zone("UTC0");
    const kelvane::testing::ScratchDirectory scratch;
    const auto path = scratch.path() / "kelvane.csv";
    std::ostringstream err;
    {
        CsvLog log(path, "kelvane", err);
        log.Write(At(0, 50, 60), kSources);
        log.Write(At(3, std::nullopt, std::nullopt), kSources);
    }
    {
        // The next run appends, with no second header.
        CsvLog log(path, "kelvane", err);
        log.Write(At(6, 51, 61), kSources);
    }
    EXPECT_EQ(Lines(path), (std::vector<std::string>{
                               CsvHeader(),
                               "2027-01-03T12:00:00+00:00,50,60,55,65,0,0,LM78,LM75",
                               "2027-01-03T12:00:03+00:00,,,55,65,0,0,LM78,LM75",
                               "2027-01-03T12:00:06+00:00,51,61,55,65,0,0,LM78,LM75",
                           }));
    EXPECT_EQ(err.str(), "");
}

// Each line is in the file as soon as Write returns: another program reads
// it while the log is still open.
TEST(CsvLog, EachLineIsInTheFileAtOnce) {
    const kelvane::testing::ScratchDirectory scratch;
    const auto path = scratch.path() / "kelvane.csv";
    std::ostringstream err;
    CsvLog log(path, "kelvane", err);
    for (int tick = 0; tick < 3; ++tick) {
        log.Write(At(tick, 50, 60), kSources);
        EXPECT_EQ(Lines(path).size(), std::size_t(tick + 2));
    }
}

TEST(CsvLog, RotatedFileIsOpenedAgainWithAHeader) {
    const ScopedZone zone("UTC0");
    struct Case {
        const char* name;
        void (*rotate)(const std::filesystem::path& path);
    };
    const Case cases[] = {
        {"renamed",
         [](const std::filesystem::path& p) { std::filesystem::rename(p, p.string() + ".1"); }},
        {"truncated", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 0); }},
        {"removed", [](const std::filesystem::path& p) { std::filesystem::remove(p); }},
        {"renamed, then a new empty file made",
         [](const std::filesystem::path& p) {
             std::filesystem::rename(p, p.string() + ".1");
             std::ofstream{p};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kelvane::testing::ScratchDirectory scratch;
        const auto path = scratch.path() / "kelvane.csv";
        std::ostringstream err;
        CsvLog log(path, "kelvane", err);
        log.Write(At(0, 50, 60), kSources);
        log.Write(At(3, 50, 60), kSources);
        c.rotate(path);
        log.Write(At(6, 52, 62), kSources);
        EXPECT_EQ(Lines(path),
                  (std::vector<std::string>{
                      CsvHeader(), "2027-01-03T12:00:06+00:00,52,62,55,65,0,0,LM78,LM75"}));
        if (std::filesystem::exists(path.string() + ".1")) {
            EXPECT_EQ(Lines(path.string() + ".1").size(), 3u) << "the old file lost lines";
        }
        EXPECT_EQ(err.str(), "");
    }
}

// A file the program cannot open, or one whose writes fail, is one line on
// stderr; the log tries again at each line, quietly, and says nothing more
// until it has worked.
TEST(CsvLog, FileThatCannotBeWrittenIsOneLineOnStderr) {
    const kelvane::testing::ScratchDirectory scratch;
    const auto missing = scratch.path() / "not-yet" / "kelvane.csv";
    std::ostringstream err;
    CsvLog log(missing, "kelvane", err);
    for (int tick = 0; tick < 3; ++tick) log.Write(At(tick, 50, 60), kSources);
    EXPECT_FALSE(log.Working());
    EXPECT_EQ(err.str(), "kelvane: --log: cannot open " + missing.string() +
                             ": No such file or directory; the monitor goes on without the log "
                             "and tries again at each poll (check the path and its permissions)\n");

    // Once the directory is there, the next poll's line lands, with a header.
    std::filesystem::create_directory(missing.parent_path());
    log.Write(At(9, 51, 61), kSources);
    EXPECT_TRUE(log.Working());
    EXPECT_EQ(Lines(missing).size(), 2u);
    EXPECT_EQ(LineCount(err.str()), 1);
}

TEST(CsvLog, WritesThatFailAreOneLineOnStderr) {
    std::ostringstream err;
    CsvLog log("/dev/full", "kelvane", err);
    for (int tick = 0; tick < 3; ++tick) log.Write(At(tick, 50, 60), kSources);
    EXPECT_FALSE(log.Working());
    EXPECT_EQ(
        err.str().rfind("kelvane: --log: cannot write /dev/full: No space left on device;", 0), 0u)
        << err.str();
    EXPECT_EQ(LineCount(err.str()), 1);
}

}  // namespace
