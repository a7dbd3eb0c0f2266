// Whether a display can be had, and the one line a program says without.

#include "winfw/display.h"

#include <gtest/gtest.h>
#include <ostream>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kelvane::winfw::DisplayRequest;

struct Case {
    const char* name;
    DisplayRequest request;
    bool clearlyWithout;
    const char* line;
};

// Cases print by name, not as bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class NoDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(NoDisplay, IsToldWhatWasLookedForAndWhatToDo) {
    const Case& c = GetParam();
    EXPECT_EQ(kelvane::winfw::ClearlyWithoutDisplay(c.request), c.clearlyWithout);
    EXPECT_EQ(kelvane::winfw::NoDisplayLine("kelvane", c.request, false), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, NoDisplay,
    ::testing::Values(
        Case{"XWithoutDisplay",
             {"xcb", std::nullopt, std::nullopt},
             true,
             "kelvane: cannot open a display (Qt platform \"xcb\", DISPLAY not set); "
             "start kelvane from a desktop session, or set DISPLAY"},
        Case{"XWithPlatformArguments",
             {"xcb:nograb", std::nullopt, std::nullopt},
             true,
             "kelvane: cannot open a display (Qt platform \"xcb:nograb\", DISPLAY not set); "
             "start kelvane from a desktop session, or set DISPLAY"},
        Case{"XWithOnlyAWaylandDisplay",
             {"xcb", std::nullopt, "wayland-0"},
             true,
             "kelvane: cannot open a display (Qt platform \"xcb\", DISPLAY not set); "
             "start kelvane from a desktop session, or set DISPLAY"},
        Case{"DefaultWithNeither",
             {"", std::nullopt, std::nullopt},
             true,
             "kelvane: cannot open a display (Qt's default platform, DISPLAY not set, "
             "WAYLAND_DISPLAY not set); start kelvane from a desktop session, or set DISPLAY "
             "or WAYLAND_DISPLAY"},
        Case{"DefaultWithAWaylandDisplay",
             {"", std::nullopt, "wayland-1"},
             false,
             "kelvane: cannot open a display (Qt's default platform, DISPLAY not set, "
             "WAYLAND_DISPLAY=\"wayland-1\"); check that the display is running and that you may "
             "use it (XAUTHORITY, xhost)"},
        Case{
            "XDisplaySet",
            {"xcb", ":77", std::nullopt},
            false,
            "kelvane: cannot open a display (Qt platform \"xcb\", DISPLAY=\":77\"); check that the "
            "display is running and that you may use it (XAUTHORITY, xhost)"},
        // A Wayland client goes for "wayland-0" without the variable.
        Case{"WaylandWithoutItsVariable",
             {"wayland", std::nullopt, std::nullopt},
             false,
             "kelvane: cannot open a display (Qt platform \"wayland\", WAYLAND_DISPLAY not set); "
             "start kelvane from a desktop session, or set WAYLAND_DISPLAY"},
        Case{"PlatformWithoutADisplay",
             {"offscreen", std::nullopt, std::nullopt},
             false,
             "kelvane: cannot open a display (Qt platform \"offscreen\"); check that platform's "
             "settings, or unset QT_QPA_PLATFORM in a desktop session"}),
    [](const auto& info) { return info.param.name; });

TEST(NoDisplay, NamesAPlatformQtHasNoPluginFor) {
    EXPECT_EQ(kelvane::winfw::NoDisplayLine("kelvane-sim", {"wayland", std::nullopt, ":0"}, true),
              "kelvane-sim: cannot open a display (Qt has no plugin for the platform \"wayland\"); "
              "install it, or set QT_QPA_PLATFORM to one Qt has (xcb, wayland, offscreen)");
}

// Sets or unsets variables for one test, and puts them back.
class ScopedEnvironment {
public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(CurrentDisplayRequest, ReadsTheEnvironmentAndThePlatformArgument) {
    struct Row {
        const char* platformVariable;
        const char* display;
        const char* waylandDisplay;
        std::vector<std::string> arguments;
        DisplayRequest expected;
    };
    const Row rows[] = {
        {nullptr, nullptr, nullptr, {}, {"", std::nullopt, std::nullopt}},
        {"xcb", ":1", "wayland-0", {}, {"xcb", ":1", "wayland-0"}},
        // Empty counts as not set, as for Qt and Xlib.
        {"", "", "", {}, {"", std::nullopt, std::nullopt}},
        // The argument wins over the variable, as in Qt.
        {"xcb",
         nullptr,
         nullptr,
         {"-platform", "offscreen"},
         {"offscreen", std::nullopt, std::nullopt}},
        {nullptr, nullptr, nullptr, {"-platform"}, {"", std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        ScopedEnvironment environment;
        environment.Set("QT_QPA_PLATFORM", row.platformVariable);
        environment.Set("DISPLAY", row.display);
        environment.Set("WAYLAND_DISPLAY", row.waylandDisplay);
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.begin(), "kelvane");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        const DisplayRequest request =
            kelvane::winfw::CurrentDisplayRequest(int(argv.size()), argv.data());
        EXPECT_EQ(request.platform, row.expected.platform);
        EXPECT_EQ(request.display, row.expected.display);
        EXPECT_EQ(request.waylandDisplay, row.expected.waylandDisplay);
    }
}

}  // namespace
