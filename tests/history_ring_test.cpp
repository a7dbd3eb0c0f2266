// SPDX-License-Identifier: MIT
// The ring of the last hour: it keeps the newest samples in fixed memory,
// and a sample without an answer is a gap in every figure, never a 0.

#include <gtest/gtest.h>

#include <vector>

#include "history/history.h"
#include "history/ring.h"

namespace {

using kelvane::history::History;
using kelvane::history::Reading;
using kelvane::history::Ring;
using kelvane::history::Sample;
using kelvane::history::Sensor;
using kelvane::history::Sources;
using kelvane::history::WallTime;

Sample At(int second, std::optional<int> system, std::optional<int> cpu = std::nullopt,
          int limit = 55) {
    const auto over = [limit](std::optional<int> c) { return c && *c > limit; };
    return {WallTime{} + std::chrono::seconds(second), Reading{system, limit, over(system)},
            Reading{cpu, limit, over(cpu)}};
}

int SecondOf(const Sample& sample) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(sample.time.time_since_epoch()).count());
}

TEST(HistoryRing, HoldsAnHourOfTicksByDefault) {
    const Ring ring;
    EXPECT_EQ(ring.Capacity(), 1200u);
    EXPECT_TRUE(ring.Empty());
}

TEST(HistoryRing, WrapsKeepingTheNewestOldestFirst) {
    Ring ring(4);
    for (int second = 0; second < 11; ++second) ring.Push(At(second, 40 + second));
    ASSERT_EQ(ring.Size(), 4u);
    EXPECT_EQ(ring.Capacity(), 4u);
    std::vector<int> seconds;
    for (std::size_t i = 0; i < ring.Size(); ++i) seconds.push_back(SecondOf(ring[i]));
    EXPECT_EQ(seconds, (std::vector<int>{7, 8, 9, 10}));
    EXPECT_EQ(*ring.Newest().system.celsius, 50);
    EXPECT_THROW(ring[4], std::out_of_range);
}

TEST(HistoryRing, PartlyFilledRingIsInOrder) {
    Ring ring(5);
    for (int second = 0; second < 3; ++second) ring.Push(At(second, second));
    ASSERT_EQ(ring.Size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(SecondOf(ring[i]), int(i));
}

// Each summary counts only the samples with an answer: a gap pulls neither
// the lowest nor the mean toward 0. Below zero is a reading like any other.
TEST(HistoryRing, SummariesLeaveGapsOut) {
    struct Case {
        const char* name;
        std::vector<std::optional<int>> readings;
        std::optional<int> lowest, highest;
        std::optional<double> mean;
        std::size_t gaps, above;
    };
    const Case cases[] = {
        {"no samples", {}, {}, {}, {}, 0, 0},
        {"only gaps", {std::nullopt, std::nullopt}, {}, {}, {}, 2, 0},
        {"gaps between", {50, std::nullopt, 60, std::nullopt}, 50, 60, 55.0, 2, 1},
        {"below zero", {-3, std::nullopt, 5}, -3, 5, 1.0, 1, 0},
        {"a zero reading counts", {0, 10}, 0, 10, 5.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ring ring(8);
        int second = 0;
        for (const auto& reading : c.readings) ring.Push(At(second++, reading));
        const auto summary = ring.Summarise(Sensor::kSystem);
        EXPECT_EQ(summary.lowest, c.lowest);
        EXPECT_EQ(summary.highest, c.highest);
        EXPECT_EQ(summary.mean, c.mean);
        EXPECT_EQ(summary.gaps, c.gaps);
        EXPECT_EQ(summary.readings, c.readings.size() - c.gaps);
        EXPECT_EQ(summary.aboveLimit, c.above);
        // The CPU had no answer in any of them.
        EXPECT_EQ(ring.Summarise(Sensor::kCpu).readings, 0u);
    }
}

// Once it wraps, a summary is of what the ring holds, not of everything seen.
TEST(HistoryRing, SummaryIsOfTheSamplesHeld) {
    Ring ring(3);
    for (const int celsius : {90, 10, 20, 30}) ring.Push(At(0, celsius));
    const auto summary = ring.Summarise(Sensor::kSystem);
    EXPECT_EQ(summary.highest, 30);
    EXPECT_EQ(summary.lowest, 10);
    EXPECT_EQ(summary.mean, 20.0);
}

TEST(HistoryObservers, EachSampleReachesEveryObserverAfterTheRingHasIt) {
    History history(2);
    history.SetSources({"LM78", "coretemp-isa-0000/temp1"});
    std::vector<std::string> seen;
    history.AddObserver([&](const Sample& sample, const Sources& sources) {
        seen.push_back("first " + std::to_string(SecondOf(sample)) + " " + sources.cpu);
        EXPECT_EQ(SecondOf(history.Samples().Newest()), SecondOf(sample));
    });
    const int second = history.AddObserver([&](const Sample& sample, const Sources&) {
        seen.push_back("second " + std::to_string(SecondOf(sample)));
    });
    history.Record(At(1, 40));
    history.RemoveObserver(second);
    history.Record(At(2, 41));
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1 coretemp-isa-0000/temp1", "second 1",
                                              "first 2 coretemp-isa-0000/temp1"}));
}

// A window that closes as a sample arrives takes itself off the list from
// inside its own call.
TEST(HistoryObservers, AnObserverMayRemoveItselfWhileCalled) {
    History history;
    int calls = 0;
    int key = 0;
    key = history.AddObserver([&](const Sample&, const Sources&) {
        ++calls;
        history.RemoveObserver(key);
    });
    history.Record(At(1, 40));
    history.Record(At(2, 40));
    EXPECT_EQ(calls, 1);
}

}  // namespace
