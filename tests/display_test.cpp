// SPDX-License-Identifier: MIT
// Whether a display can be had, and the one line a program says without.

#include "desktop/display.h"

#include <gtest/gtest.h>
#include <ostream>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kelvane::desktop::DisplayRequest;

// Table-driven checks of two things: what display request the environment and the command line add
// up to, and what a program prints when it gets no display. Most cases build a DisplayRequest by
// hand, in the field order platform, display, waylandDisplay, platformArgument, displayArgument,
// and compare the yes-or-no answer and the exact message. Another table adds the name of a
// platform that lacks a Qt plugin. The last test goes the other way: it sets real environment
// variables, builds an argv, and checks the request read from them. Since those variables belong
// to the whole process, a scoped helper restores them after each row.
struct Case {
    const char* name;
    DisplayRequest request;
    // True where the request alone rules a display out, such as "xcb" with neither DISPLAY nor
    // -display. False means an attempt may still succeed, so a case can be false and still have a
    // line, the one for when that attempt fails.
    bool clearlyWithout;
    std::string line;
};

// Cases print by name, not as bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class NoDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(NoDisplay, IsToldWhatWasLookedForAndWhatToDo) {
    const Case& c = GetParam();
    EXPECT_EQ(kelvane::desktop::ClearlyWithoutDisplay(c.request), c.clearlyWithout);
    // The whole text is compared, so a change of wording, quoting or punctuation in the message
    // has to be made in the table too.
    EXPECT_EQ(kelvane::desktop::NoDisplayLine("kelvane", c.request), c.line);
}

// Stands for a variable or argument that is absent. The platform has no such state here: an empty
// string there means that none was chosen, and the message then says "Qt's default platform".
constexpr auto kUnset = std::nullopt;
// These two name the fourth field of a request. It changes the wording: "xcb" is reported as Qt
// platform "xcb" from the variable, but as -platform "xcb" from the argument.
constexpr bool kFromVariable = false;
constexpr bool kFromArgument = true;
// The shared ending for a session that has a Wayland display but no X one. It is a plain pointer,
// which cannot be added to a string literal, so the cases that use it wrap their first part in
// std::string.
constexpr const char* kWaylandOnly =
    "kelvane uses X under Wayland: turn XWayland on in the session, or set "
    "QT_QPA_PLATFORM=wayland (package qt6-wayland; the window then cannot stay on top)";

// The lambda at the end makes each case's name part of the test's name, so names must be unique
// and hold no spaces or punctuation. An X display given either way outweighs the Wayland hint:
// "xcb" with "wayland-0" and -display ":5" is not clearly without, and its line mentions ":5" but
// not Wayland.
INSTANTIATE_TEST_SUITE_P(
    Requests, NoDisplay,
    ::testing::Values(
        Case{"XWithoutDisplay",
             {"xcb", kUnset, kUnset, kFromVariable, kUnset},
             true,
             "kelvane: cannot open a display (Qt platform \"xcb\", DISPLAY not set); "
             "start kelvane from a desktop session, or set DISPLAY"},
        Case{"XWithPlatformArguments",
             {"xcb:nograb", kUnset, kUnset, kFromVariable, kUnset},
             true,
             "kelvane: cannot open a display (Qt platform \"xcb:nograb\", DISPLAY not set); "
             "start kelvane from a desktop session, or set DISPLAY"},
        Case{"XFromThePlatformArgument",
             {"xcb", kUnset, kUnset, kFromArgument, kUnset},
             true,
             "kelvane: cannot open a display (-platform \"xcb\", DISPLAY not set); "
             "start kelvane from a desktop session, or set DISPLAY"},
        // A Wayland session without XWayland, where X is what is tried.
        Case{
            "XWithOnlyAWaylandDisplay",
            {"xcb", kUnset, "wayland-0", kFromVariable, kUnset},
            true,
            std::string("kelvane: cannot open a display (Qt platform \"xcb\", DISPLAY not set, "
                        "in a Wayland session without XWayland: WAYLAND_DISPLAY=\"wayland-0\"); ") +
                kWaylandOnly},
        Case{
            "XFromTheArgumentWithOnlyAWaylandDisplay",
            {"xcb", kUnset, "wayland-0", kFromArgument, kUnset},
            true,
            std::string("kelvane: cannot open a display (-platform \"xcb\", DISPLAY not set, "
                        "in a Wayland session without XWayland: WAYLAND_DISPLAY=\"wayland-0\"); ") +
                kWaylandOnly},
        // Qt may yet reach the Wayland display; if it fails, X was its choice.
        Case{
            "DefaultWithAWaylandDisplay",
            {"", kUnset, "wayland-1", kFromVariable, kUnset},
            false,
            std::string("kelvane: cannot open a display (Qt's default platform, DISPLAY not set, "
                        "in a Wayland session without XWayland: WAYLAND_DISPLAY=\"wayland-1\"); ") +
                kWaylandOnly},
        Case{"DefaultWithNeither",
             {"", kUnset, kUnset, kFromVariable, kUnset},
             true,
             "kelvane: cannot open a display (Qt's default platform, DISPLAY not set, "
             "WAYLAND_DISPLAY not set); start kelvane from a desktop session, or set DISPLAY "
             "or WAYLAND_DISPLAY"},
        Case{
            "XDisplaySet",
            {"xcb", ":77", kUnset, kFromVariable, kUnset},
            false,
            "kelvane: cannot open a display (Qt platform \"xcb\", DISPLAY=\":77\"); check that the "
            "display is running and that you may use it (XAUTHORITY, xhost)"},
        Case{"XDisplayFromTheArgument",
             {"xcb", kUnset, kUnset, kFromVariable, ":5"},
             false,
             "kelvane: cannot open a display (Qt platform \"xcb\", -display \":5\"); check that "
             "the display is running and that you may use it (XAUTHORITY, xhost)"},
        Case{"DisplayArgumentOverTheVariable",
             {"", ":1", kUnset, kFromVariable, ":5"},
             false,
             "kelvane: cannot open a display (Qt's default platform, -display \":5\", "
             "WAYLAND_DISPLAY not set); check that the display is running and that you may use "
             "it (XAUTHORITY, xhost)"},
        Case{"BothArgumentsUnderWayland",
             {"xcb", kUnset, "wayland-0", kFromArgument, ":5"},
             false,
             "kelvane: cannot open a display (-platform \"xcb\", -display \":5\"); check that the "
             "display is running and that you may use it (XAUTHORITY, xhost)"},
        // A Wayland client goes for "wayland-0" without the variable.
        Case{"WaylandWithoutItsVariable",
             {"wayland", kUnset, kUnset, kFromVariable, kUnset},
             false,
             "kelvane: cannot open a display (Qt platform \"wayland\", WAYLAND_DISPLAY not set); "
             "start kelvane from a desktop session, or set WAYLAND_DISPLAY"},
        Case{"PlatformWithoutADisplay",
             {"offscreen", kUnset, kUnset, kFromVariable, kUnset},
             false,
             "kelvane: cannot open a display (Qt platform \"offscreen\"); check that platform's "
             "settings, or unset QT_QPA_PLATFORM in a desktop session"},
        Case{"PlatformArgumentWithoutADisplay",
             {"offscreen", kUnset, kUnset, kFromArgument, ":5"},
             false,
             "kelvane: cannot open a display (-platform \"offscreen\"); check that platform's "
             "settings, or unset QT_QPA_PLATFORM in a desktop session"}),
    [](const auto& info) { return info.param.name; });

// With a plugin missing, the state of the displays no longer matters: the first row has a
// WAYLAND_DISPLAY of ":0", and its line doesn't show it. The "vnc" row came from the argument, yet
// its wording is the same apart from the package hint, which goes with "wayland".
TEST(NoDisplay, NamesAPlatformQtHasNoPluginFor) {
    const struct {
        DisplayRequest request;
        // Kept apart from the request's platform because the two can differ: in the second row the
        // request names none, while the plugin found missing is "wayland".
        const char* missing;
        const char* line;
    } cases[] = {
        {{"wayland", kUnset, ":0", kFromVariable, kUnset},
         "wayland",
         "kelvane-sim: cannot open a display (Qt has no plugin for the platform \"wayland\"); "
         "install it (package qt6-wayland), or set QT_QPA_PLATFORM to one Qt has (xcb, wayland, "
         "offscreen)"},
        // Qt chose it itself (XDG_SESSION_TYPE).
        {{"", kUnset, "wayland-0", kFromVariable, kUnset},
         "wayland",
         "kelvane-sim: cannot open a display (Qt has no plugin for the platform \"wayland\"); "
         "install it (package qt6-wayland), or set QT_QPA_PLATFORM to one Qt has (xcb, wayland, "
         "offscreen)"},
        {{"vnc", kUnset, kUnset, kFromArgument, kUnset},
         "vnc",
         "kelvane-sim: cannot open a display (Qt has no plugin for the platform \"vnc\"); "
         "install it, or set QT_QPA_PLATFORM to one Qt has (xcb, wayland, offscreen)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelvane::desktop::NoDisplayLine("kelvane-sim", c.request, c.missing), c.line);
    }
}

// Sets or unsets variables for one test, and puts them back.
class ScopedEnvironment {
public:
    // A null value removes the variable, while "" sets it to an empty string; the rows below need
    // both states.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied before the change, because the pointer from getenv may not stay
        // valid once the environment is modified.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        // Undone from last to first, so that a variable set twice ends at its first value. From
        // "a", setting "b" and then "c" saves "a" and "b"; going backwards restores "b", then "a",
        // where going forwards would leave "b".
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                // A variable that did not exist is removed again rather than left empty.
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
        // Without the program's name, which the loop puts in front.
        std::vector<std::string> arguments;
        DisplayRequest expected;
    };
    // In the fourth row -platform replaces the variable's "xcb" and sets the flag, but -display
    // ":5" goes into its own field and display keeps ":1". An option at the end with no value
    // after it is ignored: a lone "-platform" leaves the platform empty and the flag false.
    const Row rows[] = {
        {nullptr, nullptr, nullptr, {}, {"", kUnset, kUnset, kFromVariable, kUnset}},
        {"xcb", ":1", "wayland-0", {}, {"xcb", ":1", "wayland-0", kFromVariable, kUnset}},
        // Empty counts as not set, as for Qt and Xlib.
        {"", "", "", {}, {"", kUnset, kUnset, kFromVariable, kUnset}},
        // The arguments win over the variables, as in Qt.
        {"xcb",
         ":1",
         nullptr,
         {"-platform", "offscreen", "-display", ":5"},
         {"offscreen", ":1", kUnset, kFromArgument, ":5"}},
        {nullptr, nullptr, nullptr, {"-platform"}, {"", kUnset, kUnset, kFromVariable, kUnset}},
        {nullptr, nullptr, nullptr, {"-display"}, {"", kUnset, kUnset, kFromVariable, kUnset}},
        // The last one counts.
        {nullptr,
         nullptr,
         nullptr,
         {"-display", ":1", "-display", ":2"},
         {"", kUnset, kUnset, kFromVariable, ":2"}},
    };
    for (const Row& row : rows) {
        // Made inside the loop, so its destructor puts the variables back before the next row
        // starts.
        ScopedEnvironment environment;
        // All three variables are set or removed for each row, so the session the tests run in
        // can't affect the result.
        environment.Set("QT_QPA_PLATFORM", row.platformVariable);
        environment.Set("DISPLAY", row.display);
        environment.Set("WAYLAND_DISPLAY", row.waylandDisplay);
        std::vector<std::string> arguments = row.arguments;
        // Inserted before any pointer is taken, since inserting may move the strings and leave
        // earlier pointers dangling.
        arguments.insert(arguments.begin(), "kelvane");
        std::vector<char*> argv;
        // The pointers lead into the strings in arguments, which must stay alive and unchanged
        // until the call below is done.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        const DisplayRequest request =
            kelvane::desktop::CurrentDisplayRequest(int(argv.size()), argv.data());
        EXPECT_EQ(request.platform, row.expected.platform);
        EXPECT_EQ(request.display, row.expected.display);
        EXPECT_EQ(request.waylandDisplay, row.expected.waylandDisplay);
        EXPECT_EQ(request.platformArgument, row.expected.platformArgument);
        EXPECT_EQ(request.displayArgument, row.expected.displayArgument);
    }
}

}  // namespace
