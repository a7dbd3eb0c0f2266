// SPDX-License-Identifier: MIT
// Starting with the desktop: the XDG autostart entry written, read back as
// on, removed, and what the user is told where the folder cannot be
// written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/desktop_autostart.h"
#include "desktop/autostart.h"
#include "testing/scratch_directory.h"

namespace {

using kelvane::testing::ScratchDirectory;

// A file that cannot be opened gives an empty string, so a missing entry fails the text checks
// instead of throwing here.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Autostart, CheckingWritesTheEntryAndUncheckingRemovesIt) {
    ScratchDirectory scratch;
    // The test does not make the autostart folder itself, so switching on has to create it before
    // it can write the entry.
    const std::filesystem::path entry = scratch.path() / "autostart" / "kelvane.desktop";
    CDesktopAutostart autostart(entry, "/opt/my tools/kelvane");
    EXPECT_FALSE(autostart.IsOn());

    EXPECT_EQ(autostart.Switch(true), "");
    EXPECT_TRUE(autostart.IsOn());
    const std::string text = Contents(entry);
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the text begins with the group header.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    // The program's path holds a space, so it has to stand in double quotes, or the desktop would
    // split it into a command and an argument.
    EXPECT_NE(text.find("\nExec=\"/opt/my tools/kelvane\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=kelvane\n"), std::string::npos) << text;
    // Written whole: nothing of the writing is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& each :
         std::filesystem::directory_iterator(entry.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);

    EXPECT_EQ(autostart.Switch(false), "");
    EXPECT_FALSE(autostart.IsOn());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(autostart.Switch(false), "") << "already off";
}

TEST(Autostart, AFolderThatCannotBeMadeIsToldWithWhatToDo) {
    ScratchDirectory scratch;
    // The temporary stream makes a regular file under the folder's name and closes it at once. No
    // directory can be created there, even by root, so the failure does not depend on who runs the
    // test.
    std::ofstream(scratch.path() / "autostart") << "a file where the folder should be";
    CDesktopAutostart autostart(scratch.path() / "autostart" / "kelvane.desktop", "kelvane");
    const std::string told = autostart.Switch(true).str();
    EXPECT_FALSE(autostart.IsOn());
    EXPECT_EQ(told.rfind("KELVANE cannot start with the desktop: cannot make ", 0), 0u) << told;
    EXPECT_NE(told.find("Check that the folder is yours"), std::string::npos) << told;
}

TEST(Autostart, TheEntryGoesInTheXdgAutostartFolder) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string saved = config ? config : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(kelvane::desktop::AutostartPath("kelvane.desktop"),
              "/x/config/autostart/kelvane.desktop");
    // A variable that was unset has to be removed again; setting it to the empty string would
    // leave later tests a different environment.
    if (config) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
