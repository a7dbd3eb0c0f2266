// SPDX-License-Identifier: MIT
// The whole monitor on the simulated board, its real timer running on a
// compressed clock: every byte each chip can send, over each path it
// takes, at start and on a tick, against a table written from the chips'
// format; and each fault, at start and mid-run, with how long (in program
// time) a poll then holds the window. Program time is counted, not
// measured (testing/program_clock.h), so the figures are the same on any
// machine and under the sanitizers. With --bus=thread the polls run on the
// bus thread while the timer goes on.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "monitor/monitor_dlg.h"
#include "monitor/monitoring_state.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"
#include "testing/program_clock.h"
#include "winfw/hooks.h"

namespace {

using namespace std::chrono_literals;
using kelvane::sim::board::SimulatedBoard;
using kelvane::testing::ClockedPorts;
using kelvane::testing::MonitorSession;
using kelvane::testing::ProgramClock;
using Nanoseconds = std::chrono::nanoseconds;

constexpr const char* kSysHot = "The system is overheating!";
constexpr const char* kCpuHot = "The CPU is overheating!";
constexpr int kWaitMs = 30000;  // for the polls to come: a bound for a slow build only

// --- What the window must show, from the chips' format -------------------
//
// A temperature register holds whole degrees as an 8-bit two's complement
// byte, and every byte is a reading. Over the SMBus no answer is the
// transfer's outcome; the ISA pair has none, and there 255 (-1 C), what a
// pair with nothing behind it reads, is no answer. A chip that gives no
// answer at start is not found; one that gives none on a tick shows
// "N.A." for that tick. The default limits are 55 (system) and 65 (CPU);
// a reading warns only when above its limit.
constexpr int kSysLimit = 55;
constexpr int kCpuLimit = 65;

enum class Path { kIsa, kSmbus };

struct ByteMeaning {
    int first, last;       // bytes
    bool noAnswerOverIsa;  // what an empty ISA pair reads
    int celsiusOfFirst;    // what the first byte of the range reads as
};
const ByteMeaning kByteMeanings[] = {
    {0, 127, false, 0},       // that many degrees
    {128, 254, false, -128},  // below zero: never too hot
    {255, 255, true, -1},     // -1 C; no answer on the ISA pair
};

// "%7d": right-aligned in seven columns.
std::string SevenWide(int celsius) {
    const std::string digits = std::to_string(celsius);
    return std::string(7 - digits.size(), ' ') + digits;
}

struct Expected {
    std::string shows;
    std::optional<int> celsius;  // none for "N.A."
};

Expected ForByte(int byte, Path path) {
    for (const ByteMeaning& m : kByteMeanings) {
        if (byte < m.first || byte > m.last) continue;
        if (path == Path::kIsa && m.noAnswerOverIsa) return {"N.A.", std::nullopt};
        const int celsius = m.celsiusOfFirst + (byte - m.first);
        return {SevenWide(celsius), celsius};
    }
    ADD_FAILURE() << "no meaning for byte " << byte;
    return {};
}

// The table's corners, spelled out.
TEST(FaultMatrixTable, SpellsOutItsCorners) {
    const struct {
        int byte;
        const char* overIsa;
        const char* overSmbus;
    } corners[] = {{0, "      0", "      0"},   {1, "      1", "      1"},
                   {127, "    127", "    127"}, {128, "   -128", "   -128"},
                   {253, "     -3", "     -3"}, {254, "     -2", "     -2"},
                   {255, "N.A.", "     -1"}};
    for (const auto& c : corners) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(ForByte(c.byte, Path::kIsa).shows, c.overIsa);
        EXPECT_EQ(ForByte(c.byte, Path::kSmbus).shows, c.overSmbus);
    }
}

// --- One run of the monitor ---------------------------------------------

struct PollSeen {
    std::string sys, cpu;
    int beeps;
    std::vector<std::string> boxes;
    Nanoseconds held;          // program time the poll held the window
    int sysSnooze, cpuSnooze;  // the alarms' repeat counts after it
};

// A board (LM78 at 40 C, LM75 at 47.5 C unless told otherwise), the
// monitor on it as a fresh run, and its polls as its timer brings them.
class MonitorRun {
public:
    explicit MonitorRun(const std::function<void(SimulatedBoard&)>& atStart = {}) {
        board.SetSleeps(false);  // counted by the clock instead
        board.SetLm78Temperature(40);
        board.SetLm75Temperature(47.5);
        if (atStart) atStart(board);
    }

    // Opens the window (it looks for the chips), then serves events until
    // `polls` polls have run; `beforePoll(board, n)` runs as poll n starts.
    std::vector<PollSeen> Polls(int polls,
                                const std::function<void(SimulatedBoard&, int)>& beforePoll = {}) {
        const Nanoseconds opened = clock_.Now();
        harness_.Open();
        startup = clock_.Now() - opened;
        if (afterOpen) afterOpen(harness_.dlg());
        HWND monitor = harness_.dlg().GetSafeHwnd();

        QEventLoop loop;
        std::vector<PollSeen> seen;
        int started = 0;
        Nanoseconds startedAt{};
        int beeps = 0;
        std::size_t boxes = 0;
        const kelvane::winfw::ScopedTickObserver observer([&](HWND window, UINT_PTR) {
            if (window != monitor) return;
            // On the bus thread a tick may come while the poll is still on
            // the bus: the window starts no poll with it, nor does the run.
            if (harness_.dlg().PollOnTheBus()) return;
            // Nothing runs between two polls, so the clock stood still
            // since the last one ended.
            if (started > 0 && started <= polls) {
                seen.push_back({harness_.ControlText(IDC_SYS_TEMP).str(),
                                harness_.ControlText(IDC_CPU_TEMP).str(),
                                harness_.beeps - beeps,
                                {harness_.boxes.begin() + boxes, harness_.boxes.end()},
                                clock_.Now() - startedAt,
                                g_state.nSysSnooze,
                                g_state.nCpuSnooze});
            }
            if (++started > polls) {
                loop.quit();
                return;
            }
            if (beforePoll) beforePoll(board, started);
            startedAt = clock_.Now();
            beeps = harness_.beeps;
            boxes = harness_.boxes.size();
        });
        // A loop of its own rather than QTest::qWaitFor, which naps 10 ms
        // between looks while the polls come every millisecond.
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_GT(started, polls) << "the polls stopped coming";
        return seen;
    }

    SimulatedBoard board;
    Nanoseconds startup{};  // what looking for the chips held the window
    // The user's doing once the window is open, before the first poll.
    std::function<void(CMonitorDlg&)> afterOpen;

private:
    ProgramClock clock_;
    ClockedPorts ports_{board, clock_};
    MonitorSession harness_{ports_};
};

class FaultMatrix : public ::testing::Test {
protected:
    // A poll every 1.2 ms (the timer rounds it to 1 ms); bus durations come
    // out whole in real nanoseconds.
    kelvane::base::ScopedTimeCompression clock_{2500};
};

std::vector<std::string> BoxesFor(const std::optional<int>& sys, const std::optional<int>& cpu) {
    std::vector<std::string> boxes;
    if (sys && *sys > kSysLimit) boxes.emplace_back(kSysHot);
    if (cpu && *cpu > kCpuLimit) boxes.emplace_back(kCpuHot);
    return boxes;
}

// What a normal poll of two chips over the SMBus holds the window for: its
// fixed sleeps, 2 x 210 ms, and three status reads per read.
constexpr Nanoseconds kNormalPoll = 420ms + 6 * ClockedPorts::kStatusPass;

// Every byte from both chips as the monitor starts: the LM78 over the ISA
// pair (then, found, over the SMBus at the first poll), the LM75 over the
// SMBus.
TEST_F(FaultMatrix, EveryByteAtStart) {
    for (int byte = 0; byte <= 255; ++byte) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        MonitorRun run([byte](SimulatedBoard& b) {
            b.SetLm78TemperatureByte(std::uint8_t(byte));
            b.SetLm75TemperatureByte(std::uint8_t(byte));
        });
        const std::vector<PollSeen> seen = run.Polls(1);
        ASSERT_EQ(seen.size(), 1u);
        // Found unless the ISA pair gave no answer, then read over the SMBus.
        const bool lm78Found = ForByte(byte, Path::kIsa).celsius.has_value();
        const Expected sys = lm78Found ? ForByte(byte, Path::kSmbus) : Expected{"N.A.", {}};
        const Expected cpu = ForByte(byte, Path::kSmbus);
        EXPECT_EQ(seen[0].sys, sys.shows);
        EXPECT_EQ(seen[0].cpu, cpu.shows);
        const std::vector<std::string> boxes = BoxesFor(sys.celsius, cpu.celsius);
        EXPECT_EQ(seen[0].boxes, boxes);
        EXPECT_EQ(seen[0].beeps, int(boxes.size()));
        // An absent chip is not read: only the present ones' sleeps.
        EXPECT_LE(seen[0].held, kNormalPoll);
    }
}

// Every byte from both chips on a tick, over the SMBus, each followed by a
// cool poll so that every hot one opens its box afresh.
TEST_F(FaultMatrix, EveryByteOnATick) {
    MonitorRun run;
    const std::vector<PollSeen> seen = run.Polls(2 * 256, [](SimulatedBoard& b, int poll) {
        const std::optional<std::uint8_t> byte =
            poll % 2 ? std::optional<std::uint8_t>(std::uint8_t(poll / 2)) : std::nullopt;
        b.SetLm78TemperatureByte(byte);
        b.SetLm75TemperatureByte(byte);
    });
    ASSERT_EQ(seen.size(), 2u * 256);
    for (int byte = 0; byte <= 255; ++byte) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        const PollSeen& poll = seen[2 * byte];
        const Expected expected = ForByte(byte, Path::kSmbus);
        EXPECT_EQ(poll.sys, expected.shows);
        EXPECT_EQ(poll.cpu, expected.shows);
        const std::vector<std::string> boxes = BoxesFor(expected.celsius, expected.celsius);
        EXPECT_EQ(poll.boxes, boxes);
        EXPECT_EQ(poll.beeps, int(boxes.size()));
        EXPECT_EQ(poll.held, kNormalPoll);
        EXPECT_EQ(seen[2 * byte + 1].sys, "     40") << "the cool poll after it";
    }
}

// Every byte from the LM78 on a tick over the ISA pair, once the user has
// chosen "ISA" (the state a click on it leaves): its read makes no SMBus
// transfer, so the poll holds the window for the LM75's read alone.
TEST_F(FaultMatrix, EveryLm78ByteOverIsaOnATick) {
    MonitorRun run;
    run.afterOpen = [](CMonitorDlg& dlg) {
        dlg.m_btnIsa.SetCheck(BST_CHECKED);
        dlg.m_btnSmb78.SetCheck(BST_UNCHECKED);
    };
    const std::vector<PollSeen> seen = run.Polls(2 * 256, [](SimulatedBoard& b, int poll) {
        b.SetLm78TemperatureByte(poll % 2 ? std::optional<std::uint8_t>(std::uint8_t(poll / 2))
                                          : std::nullopt);
    });
    ASSERT_EQ(seen.size(), 2u * 256);
    constexpr Nanoseconds kIsaPoll = 210ms + 3 * ClockedPorts::kStatusPass;
    for (int byte = 0; byte <= 255; ++byte) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        const PollSeen& poll = seen[2 * byte];
        const Expected expected = ForByte(byte, Path::kIsa);
        EXPECT_EQ(poll.sys, expected.shows);
        EXPECT_EQ(poll.cpu, "     47");
        const std::vector<std::string> boxes = BoxesFor(expected.celsius, std::nullopt);
        EXPECT_EQ(poll.boxes, boxes);
        EXPECT_EQ(poll.beeps, int(boxes.size()));
        EXPECT_EQ(poll.held, kIsaPoll);
        EXPECT_EQ(seen[2 * byte + 1].sys, "     40") << "the cool poll after it";
    }
}

// --- Faults ---------------------------------------------------------------

enum class Reading {
    kReal,          // the chip's own temperature
    kNotAvailable,  // "N.A.": not found at start, or no answer on this poll
    kGarbage,       // a number, not the chip's
};

struct FaultCase {
    const char* name;
    void (*apply)(SimulatedBoard&);
    Reading sysAtStart, cpuAtStart;  // the fault there before the chips are looked for
    Reading sysMidRun, cpuMidRun;    // the fault coming on from the second poll
    Nanoseconds mostHeld;            // the most a poll may hold the window with it
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

// A stuck host: two reads of two waits of at most 250 ms each, besides the
// sleeps. A host gone: the sleeps and a status read per wait. The other
// faults: no more than a normal poll.
constexpr Nanoseconds kStuckBound = 1500ms;
constexpr Nanoseconds kHostGoneBound = 420ms + 4 * ClockedPorts::kStatusPass;

void ExpectReading(const std::string& shown, Reading reading, const std::string& real) {
    switch (reading) {
        case Reading::kReal:
            EXPECT_EQ(shown, real);
            return;
        case Reading::kNotAvailable:
            EXPECT_EQ(shown, "N.A.");
            return;
        case Reading::kGarbage: {
            EXPECT_NE(shown, real);
            char* end = nullptr;
            const long celsius = std::strtol(shown.c_str(), &end, 10);
            EXPECT_TRUE(shown.size() == 7 && *end == '\0' && celsius >= -128 && celsius <= 127)
                << "not a reading: '" << shown << "'";
            return;
        }
    }
}

class FaultRun : public FaultMatrix, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultRun, AtStart) {
    const FaultCase& c = GetParam();
    MonitorRun run(c.apply);
    const std::vector<PollSeen> seen = run.Polls(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LE(run.startup, kStuckBound) << "looking for the chips";
    for (const PollSeen& poll : seen) {
        ExpectReading(poll.sys, c.sysAtStart, "     40");
        ExpectReading(poll.cpu, c.cpuAtStart, "     47");
        EXPECT_LE(poll.held, c.mostHeld);
        if (c.sysAtStart != Reading::kGarbage) {
            EXPECT_EQ(poll.beeps, 0);
        }
    }
}

TEST_P(FaultRun, MidRun) {
    const FaultCase& c = GetParam();
    MonitorRun run;
    const std::vector<PollSeen> seen = run.Polls(3, [&c](SimulatedBoard& b, int poll) {
        if (poll == 2) c.apply(b);
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].sys, "     40");
    EXPECT_EQ(seen[0].cpu, "     47");
    EXPECT_EQ(seen[0].held, kNormalPoll);
    for (int poll = 1; poll < 3; ++poll) {
        SCOPED_TRACE("poll " + std::to_string(poll + 1));
        ExpectReading(seen[poll].sys, c.sysMidRun, "     40");
        ExpectReading(seen[poll].cpu, c.cpuMidRun, "     47");
        EXPECT_LE(seen[poll].held, c.mostHeld);
        if (c.sysMidRun != Reading::kGarbage) {
            EXPECT_EQ(seen[poll].beeps, 0);
        }
    }
}

// Both chips above their limits (alarm on, each box acknowledged at once):
// a chip without an answer shows "N.A.", neither beeps nor warns, and its
// alarm's repeat count stands where it was; once the fault is gone, the
// readings are back at the next poll and the count goes on from there.
TEST_P(FaultRun, MidRunWhileHotAndGoneAgain) {
    const FaultCase& c = GetParam();
    MonitorRun run([](SimulatedBoard& b) {
        b.SetLm78Temperature(60);
        b.SetLm75Temperature(70.5);
    });
    const std::vector<PollSeen> seen = run.Polls(5, [&c](SimulatedBoard& b, int poll) {
        if (poll == 2) c.apply(b);
        if (poll == 4) {
            b.SetHostPresent(true);
            b.SetFaults({});
            b.SetLm78IsaPresent(true);
            b.SetLm78SmbusPresent(true);
            b.SetLm75Present(true);
        }
    });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].boxes, (std::vector<std::string>{kSysHot, kCpuHot}));
    // Junk may or may not warn, so the counts are known only without it.
    const bool counted = c.sysMidRun != Reading::kGarbage;
    int snooze[2] = {1, 1};  // each box acknowledged on the first poll
    for (int poll = 1; poll < 5; ++poll) {
        SCOPED_TRACE("poll " + std::to_string(poll + 1));
        const bool faulty = poll < 3;
        const Reading sys = faulty ? c.sysMidRun : Reading::kReal;
        const Reading cpu = faulty ? c.cpuMidRun : Reading::kReal;
        ExpectReading(seen[poll].sys, sys, "     60");
        ExpectReading(seen[poll].cpu, cpu, "     70");
        if (!counted) continue;
        const bool answers[2] = {sys == Reading::kReal, cpu == Reading::kReal};
        EXPECT_EQ(seen[poll].beeps, int(answers[0]) + int(answers[1]));
        EXPECT_TRUE(seen[poll].boxes.empty());
        for (int i = 0; i < 2; ++i) snooze[i] += answers[i];
        EXPECT_EQ(seen[poll].sysSnooze, snooze[0]);
        EXPECT_EQ(seen[poll].cpuSnooze, snooze[1]);
    }
    EXPECT_EQ(seen[4].beeps, 2) << "both warn again once the fault is gone";
}

using R = Reading;
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultRun,
    ::testing::Values(
        FaultCase{"HostGone", [](SimulatedBoard& b) { b.SetHostPresent(false); }, R::kNotAvailable,
                  R::kNotAvailable, R::kNotAvailable, R::kNotAvailable, kHostGoneBound},
        // The LM78 is found over the ISA pair, then read over the stuck SMBus.
        FaultCase{"HostStuckBusy", [](SimulatedBoard& b) { b.SetFaults({.hostStuckBusy = true}); },
                  R::kNotAvailable, R::kNotAvailable, R::kNotAvailable, R::kNotAvailable,
                  kStuckBound},
        FaultCase{"ErrorBitStuck", [](SimulatedBoard& b) { b.SetFaults({.errorBitStuck = true}); },
                  R::kNotAvailable, R::kNotAvailable, R::kNotAvailable, R::kNotAvailable,
                  kStuckBound},
        // Every transfer completes: whatever data 0 holds is a reading.
        FaultCase{"GarbageInData0",
                  [](SimulatedBoard& b) { b.SetFaults({.garbageInData0 = true}); }, R::kGarbage,
                  R::kGarbage, R::kGarbage, R::kGarbage, kNormalPoll},
        FaultCase{"Lm78StopsAnswering",
                  [](SimulatedBoard& b) { b.SetFaults({.lm78StopsAnswering = true}); },
                  R::kNotAvailable, R::kReal, R::kNotAvailable, R::kReal, kNormalPoll},
        FaultCase{"Lm75StopsAnswering",
                  [](SimulatedBoard& b) { b.SetFaults({.lm75StopsAnswering = true}); }, R::kReal,
                  R::kNotAvailable, R::kReal, R::kNotAvailable, kNormalPoll},
        FaultCase{"Lm78OnTheSmbusOnly", [](SimulatedBoard& b) { b.SetLm78IsaPresent(false); },
                  R::kNotAvailable, R::kReal, R::kReal, R::kReal, kNormalPoll},
        FaultCase{"Lm78OnTheIsaPairOnly", [](SimulatedBoard& b) { b.SetLm78SmbusPresent(false); },
                  R::kNotAvailable, R::kReal, R::kNotAvailable, R::kReal, kNormalPoll},
        FaultCase{"Lm75Absent", [](SimulatedBoard& b) { b.SetLm75Present(false); }, R::kReal,
                  R::kNotAvailable, R::kReal, R::kNotAvailable, kNormalPoll}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
