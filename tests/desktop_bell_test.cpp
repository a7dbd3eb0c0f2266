// SPDX-License-Identifier: MIT
// The bell: the sound theme's "bell" through a sound server that answers,
// else the X bell; one of the two per beep, the connection made once.

#include "desktop/bell.h"

#include <gtest/gtest.h>
#include <ostream>

#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "winfw/app.h"
#include "winfw/hooks.h"

namespace {

using kelvane::desktop::BellWay;
using kelvane::desktop::DesktopBell;
using kelvane::desktop::EventSounds;

// A sound server as the bell sees it, and what it heard.
struct SoundWorld {
    // What Open returns. A test may change it between rings, and the bell sees the new value the
    // next time it opens a connection.
    bool serverAnswers = true;
    // What Play returns. It has no effect while serverAnswers is false, as the bell then goes to
    // the X bell without calling Play.
    EventSounds::Result playResult = EventSounds::Result::kPlayed;
    int connectionsMade = 0;
    int opens = 0;
    std::vector<std::string> played;
    int xBells = 0;
};

// Keeps its counts in the SoundWorld rather than in itself, so they add up across connections and
// can be read after the bell has dropped one.
class FakeSounds final : public EventSounds {
public:
    explicit FakeSounds(SoundWorld& world) : world_(world) {}
    bool Open() override {
        ++world_.opens;
        return world_.serverAnswers;
    }
    // Records the event before returning the result, so a play that fails is still in the list.
    Result Play(const char* eventId) override {
        world_.played.push_back(eventId);
        return world_.playResult;
    }

private:
    SoundWorld& world_;
};

// Both callbacks hold a reference to the world, so it must outlive the bell: declare it first.
std::unique_ptr<DesktopBell> BellIn(SoundWorld& world) {
    return std::make_unique<DesktopBell>(
        [&world]() -> std::unique_ptr<EventSounds> {
            // Counted apart from opens, so a test can tell a new connection object from another
            // Open.
            ++world.connectionsMade;
            return std::make_unique<FakeSounds>(world);
        },
        [&world] { ++world.xBells; });
}

struct Case {
    const char* name;
    bool serverAnswers;
    EventSounds::Result playResult;
    BellWay way;
    std::vector<std::string> played;
    int xBells;
};

// Cases print by name, not as bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Each case starts with a fresh world and rings once, so the expected lists and counts are totals
// for a single beep.
class OneBeep : public ::testing::TestWithParam<Case> {};

TEST_P(OneBeep, GoesOneWayOnly) {
    SoundWorld world;
    world.serverAnswers = GetParam().serverAnswers;
    world.playResult = GetParam().playResult;
    auto bell = BellIn(world);
    EXPECT_EQ(bell->Ring(), GetParam().way);
    EXPECT_EQ(world.played, GetParam().played);
    EXPECT_EQ(world.xBells, GetParam().xBells);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, OneBeep,
    ::testing::Values(
        Case{"ServerPlaysTheBell",
             true,
             EventSounds::Result::kPlayed,
             BellWay::kSoundTheme,
             {"bell"},
             0},
        Case{"NoServerAnswers", false, EventSounds::Result::kPlayed, BellWay::kXBell, {}, 1},
        // Nothing was heard from the server, so the X bell is the one beep.
        Case{"ThemeWithoutTheSound",
             true,
             EventSounds::Result::kNotPlayed,
             BellWay::kXBell,
             {"bell"},
             1},
        Case{"ServerGoneSinceConnecting",
             true,
             EventSounds::Result::kServerLost,
             BellWay::kXBell,
             {"bell"},
             1}),
    [](const auto& info) { return info.param.name; });

TEST(DesktopBell, ConnectsAtTheFirstRingAndKeepsTheConnection) {
    SoundWorld world;
    auto bell = BellIn(world);
    // Building the bell must not connect; the first Ring does.
    EXPECT_EQ(world.connectionsMade, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bell->Ring(), BellWay::kSoundTheme);
    EXPECT_EQ(world.connectionsMade, 1);
    EXPECT_EQ(world.opens, 1);
    EXPECT_EQ(world.played.size(), 5u);
    EXPECT_EQ(world.xBells, 0);
}

TEST(DesktopBell, WithoutAServerTriesOnceInSoManyRings) {
    SoundWorld world;
    world.serverAnswers = false;
    auto bell = BellIn(world);
    // Two full rounds: the server is tried at ring 1 and again at ring kRingsPerTry + 1, hence two
    // opens, while the X bell sounds at every ring.
    for (int i = 0; i < 2 * DesktopBell::kRingsPerTry; ++i) {
        EXPECT_EQ(bell->Ring(), BellWay::kXBell);
    }
    EXPECT_EQ(world.opens, 2);
    EXPECT_EQ(world.xBells, 2 * DesktopBell::kRingsPerTry);
    EXPECT_TRUE(world.played.empty());
}

TEST(DesktopBell, FindsAServerThatStartsLaterAtTheNextTry) {
    SoundWorld world;
    world.serverAnswers = false;
    auto bell = BellIn(world);
    EXPECT_EQ(bell->Ring(), BellWay::kXBell);
    world.serverAnswers = true;
    // Starts at 1 because the ring above was the first of the round; the server is up by now, but
    // the rest of the round still goes to the X bell.
    for (int i = 1; i < DesktopBell::kRingsPerTry; ++i) EXPECT_EQ(bell->Ring(), BellWay::kXBell);
    EXPECT_EQ(world.opens, 1);
    EXPECT_EQ(bell->Ring(), BellWay::kSoundTheme);
    EXPECT_EQ(world.opens, 2);
    EXPECT_EQ(world.played.size(), 1u);
}

TEST(DesktopBell, ConnectsAnewAtTheRingAfterTheServerWentAway) {
    SoundWorld world;
    auto bell = BellIn(world);
    EXPECT_EQ(bell->Ring(), BellWay::kSoundTheme);
    world.playResult = EventSounds::Result::kServerLost;
    // The ring that finds the server lost still beeps, through the X bell.
    EXPECT_EQ(bell->Ring(), BellWay::kXBell);
    world.playResult = EventSounds::Result::kPlayed;
    // A lost connection is replaced at the very next ring, without the wait of kRingsPerTry rings
    // that follows a failed open.
    EXPECT_EQ(bell->Ring(), BellWay::kSoundTheme);
    EXPECT_EQ(world.connectionsMade, 2);
    EXPECT_EQ(world.xBells, 1);
}

TEST(MessageBeep, RingsTheDesktopBellUnlessABeepHandlerTakesIt) {
    SoundWorld world;
    const kelvane::desktop::ScopedDesktop desktop;
    // Declared after the world its callbacks refer to, so it is destroyed before it.
    const kelvane::desktop::ScopedDesktopBell desktopBell(BellIn(world));
    MessageBeep(0);
    EXPECT_EQ(world.played, std::vector<std::string>{"bell"});

    std::vector<UINT> handled;
    {
        // The inner scope limits the handler to the one beep below.
        const kelvane::winfw::ScopedBeepHandler handler(
            [&](UINT type) { handled.push_back(type); });
        MessageBeep(0x30);
    }
    EXPECT_EQ(handled, std::vector<UINT>{0x30});
    // Still the one play from the first MessageBeep: the handled beep did not reach the bell.
    EXPECT_EQ(world.played.size(), 1u);
    EXPECT_EQ(world.xBells, 0);
}

}  // namespace
