// SPDX-License-Identifier: MIT
// The monitor's settings in its file: a round trip, the first start with
// no file, values that cannot be used, a file that does not read as
// settings, and the atomic save.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/monitor_settings_file.h"
#include "app/remembered_sensors.h"
#include "desktop/settings_file.h"
#include "testing/read_to_end.h"
#include "testing/scratch_directory.h"

namespace {

using kelvane::testing::ScratchDirectory;
using namespace std::string_literals;

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

class SettingsFileTest : public ::testing::Test {
protected:
    std::filesystem::path Path() const { return scratch.path() / "kelvane" / fileName; }
    CMonitorSettingsFile Open() { return CMonitorSettingsFile("kelvane", Path(), err); }

    ScratchDirectory scratch;
    std::ostringstream err;
    // A file of its own for each case: a process reads a settings file once.
    std::string fileName = "kelvane.conf";
};

TEST_F(SettingsFileTest, WhatIsSavedComesBackAtTheNextStart) {
    const MonitorSettings chosen{
        .nSysLimit = 70, .nCpuLimit = 72, .bAlarm = false, .lm78 = Lm78Choice::kIsa};
    Open().Save(chosen);
    EXPECT_EQ(Open().Load(), chosen);
    const std::string text = Contents(Path());
    EXPECT_NE(text.find("[monitor]"), std::string::npos) << text;
    EXPECT_NE(text.find("sys_limit=70"), std::string::npos) << text;
    EXPECT_NE(text.find("alarm=false"), std::string::npos) << text;
    EXPECT_NE(text.find("lm78_interface=isa"), std::string::npos) << text;
    EXPECT_EQ(err.str(), "");

    // The interface as found at start is no choice: one made before stays.
    Open().Save({.nSysLimit = 55, .lm78 = Lm78Choice::kAsFound});
    EXPECT_EQ(Open().Load().lm78, Lm78Choice::kIsa);
}

TEST_F(SettingsFileTest, NoFileGivesTheDefaultsAndWritesNothing) {
    EXPECT_EQ(Open().Load(), MonitorSettings{});
    EXPECT_EQ(MonitorSettings{},
              (MonitorSettings{
                  .nSysLimit = 55, .nCpuLimit = 65, .bAlarm = true, .lm78 = Lm78Choice::kAsFound}));
    EXPECT_FALSE(std::filesystem::exists(Path().parent_path()));
    EXPECT_EQ(err.str(), "");
}

// Each unusable value gives its own default, the others are taken, one
// line names the file and the key, and the file stays as the user left it.
TEST_F(SettingsFileTest, AnUnusableValueGivesItsDefaultAndOneLine) {
    struct Case {
        const char* key;
        const char* value;
    };
    for (const Case& c :
         {Case{"sys_limit", "200"}, Case{"sys_limit", "20"}, Case{"sys_limit", "abc"},
          Case{"sys_limit", "7O"}, Case{"cpu_limit", "-5"}, Case{"cpu_limit", ""},
          Case{"alarm", "yes"}, Case{"lm78_interface", "pci"}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        fileName += ".";
        const std::string others =
            "[monitor]\nsys_limit=70\ncpu_limit=75\nalarm=false\nlm78_interface=smbus\n";
        std::string text = others;
        const std::string line = std::string(c.key) + "=";
        const size_t at = text.find(line);
        text.replace(at, text.find('\n', at) - at, line + c.value);
        Write(Path(), text);
        err.str("");

        const MonitorSettings loaded = Open().Load();
        const std::string key = c.key;
        EXPECT_EQ(loaded.nSysLimit, key == "sys_limit" ? 55 : 70);
        EXPECT_EQ(loaded.nCpuLimit, key == "cpu_limit" ? 65 : 75);
        EXPECT_EQ(loaded.bAlarm, key == "alarm");
        EXPECT_EQ(loaded.lm78, key == "lm78_interface" ? Lm78Choice::kAsFound : Lm78Choice::kSmb);
        EXPECT_EQ(Lines(err.str()), 1) << err.str();
        EXPECT_NE(err.str().find(Path().string()), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("monitor/" + key), std::string::npos) << err.str();
        EXPECT_EQ(err.str().rfind("kelvane: ", 0), 0u) << err.str();
        EXPECT_EQ(Contents(Path()), text);
    }
}

// Not settings at all: the defaults, one line, and the file is never
// written over, not even when the user changes a limit.
TEST_F(SettingsFileTest, AFileThatDoesNotReadIsLeftForItsOwner) {
    for (const std::string& text :
         {std::string("this is not a settings file\n"), std::string("[monitor\nsys_limit=70\n"),
          "[monitor]\nsys_limit=70\n\0\x01\x02"s}) {
        SCOPED_TRACE(text);
        fileName += ".";
        Write(Path(), text);
        err.str("");
        CMonitorSettingsFile file = Open();
        EXPECT_EQ(file.Load(), MonitorSettings{});
        file.Save({.nSysLimit = 80});
        EXPECT_EQ(Contents(Path()), text);
        EXPECT_EQ(Lines(err.str()), 1) << err.str();
        EXPECT_NE(err.str().find(Path().string()), std::string::npos) << err.str();
    }
}

// A save is a new file renamed into place: the old file's inode is not
// written in, and nothing is left beside it.
TEST_F(SettingsFileTest, ASaveReplacesTheFileWhole) {
    CMonitorSettingsFile file = Open();
    file.Save({.nSysLimit = 60});
    struct stat before {};
    ASSERT_EQ(stat(Path().c_str(), &before), 0);
    file.Save({.nSysLimit = 65});
    struct stat after {};
    ASSERT_EQ(stat(Path().c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(Open().Load().nSysLimit, 65);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(Path().parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(SettingsFileTest, AFolderThatCannotBeWrittenIsToldOnce) {
    Write(scratch.path() / "kelvane", "a file where the folder should be");
    CMonitorSettingsFile file = Open();
    EXPECT_EQ(file.Load(), MonitorSettings{});
    file.Save({.nSysLimit = 60});
    file.Save({.nSysLimit = 70});
    EXPECT_EQ(Lines(err.str()), 1) << err.str();
    EXPECT_NE(err.str().find("cannot write " + Path().string()), std::string::npos) << err.str();
}

TEST(SettingsPath, FollowsXdgConfigHomeElseHome) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(kelvane::desktop::SettingsPath("kelvane.conf"), "/x/config/kelvane/kelvane.conf");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(kelvane::desktop::SettingsPath("kelvane-sim.conf"),
              "/home/u/.config/kelvane/kelvane-sim.conf");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(kelvane::desktop::SettingsPath("kelvane.conf"), "");
    if (config) {
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    }
    if (home) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace

// The hwmon inputs chosen on the command line, run after run.
TEST_F(SettingsFileTest, ChosenSensorsAreKeptUntilChosenAgain) {
    using kelvane::app::SensorChoice;
    struct Run {
        SensorChoice given;
        std::string system, cpu;  // what the readings take
    };
    const Run runs[] = {
        {{}, "", ""},  // a first start: the rule, and no file
        {{.cpu = "k10temp-*/temp1"}, "", "k10temp-*/temp1"},
        {{}, "", "k10temp-*/temp1"},
        {{.system = "nct6798-isa-0290/temp1"}, "nct6798-isa-0290/temp1", "k10temp-*/temp1"},
        {{.cpu = ""}, "nct6798-isa-0290/temp1", ""},  // empty: the rule again
        {{}, "nct6798-isa-0290/temp1", ""},
    };
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        kelvane::desktop::SettingsFile file(Path());
        std::string system, cpu;
        kelvane::app::RememberSensors(file, runs[i].given, system, cpu, "kelvane", err);
        EXPECT_EQ(system, runs[i].system) << "run " << i;
        EXPECT_EQ(cpu, runs[i].cpu) << "run " << i;
        if (i == 0) {
            EXPECT_FALSE(std::filesystem::exists(Path()));
        }
    }
    EXPECT_EQ(err.str(), "");
}

TEST_F(SettingsFileTest, AKeptSensorThatIsNoNameGivesTheRuleAndOneLine) {
    std::filesystem::create_directories(Path().parent_path());
    std::ofstream(Path()) << "[hwmon]\nsys_sensor=coretemp\ncpu_sensor=k10temp-*/temp1\n";
    kelvane::desktop::SettingsFile file(Path());
    std::string system, cpu;
    kelvane::app::RememberSensors(file, {}, system, cpu, "kelvane", err);
    EXPECT_EQ(system, "");
    EXPECT_EQ(cpu, "k10temp-*/temp1");
    EXPECT_EQ(err.str(), "kelvane: " + Path().string() +
                             ": hwmon/sys_sensor is \"coretemp\", not CHIP/FEATURE as libsensors "
                             "names them; the rule's choice holds\n");
    EXPECT_EQ(Contents(Path()), "[hwmon]\nsys_sensor=coretemp\ncpu_sensor=k10temp-*/temp1\n")
        << "left for the user to mend";
}
