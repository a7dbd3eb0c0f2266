// SPDX-License-Identifier: MIT
// Why a reading shows "N.A.", where the user looks: each "N.A." box's tip
// and accessible description carry one line, the road's where it knows why
// the chip cannot answer, else the monitor's own; and when the road reached
// neither chip, one information box says so once the window shows.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "io/absent_bus.h"
#include "monitor/monitoring_state.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"

namespace {

using kelvane::io::Chip;
using kelvane::sim::board::SimulatedBoard;
using kelvane::testing::MonitorSession;
using kelvane::testing::Sensor;

constexpr const char* kLookedForOnce =
    " The chips are looked for only as the monitor starts: start KELVANE again once the chip "
    "is there. For the sensors of a current board, use sensors (lm-sensors).";
constexpr const char* kNoHostSys =
    "The LM78 was not looked for: no SMBus host answered at I/O port 0x5F00 when the monitor "
    "started.";
constexpr const char* kNoHostCpu =
    "The LM75 was not looked for: no SMBus host answered at I/O port 0x5F00 when the monitor "
    "started.";
constexpr const char* kNoLm78 =
    "No LM78 answered at I/O ports 0x295-0x296 when the monitor started.";
constexpr const char* kNoLm75 = "No LM75 answered at SMBus address 0x4C when the monitor started.";
constexpr const char* kLm75Stopped =
    "The LM75 at SMBus address 0x4C has stopped answering; its reading comes back at the first "
    "poll it answers. If it stays silent, start KELVANE again to look for the chips afresh.";
constexpr const char* kLm78StoppedOnTheSmbus =
    "The LM78 at SMBus address 0x2D has stopped answering; its reading comes back at the first "
    "poll it answers. Click ISA under LM78 status to read it over its I/O ports instead.";
constexpr const char* kLm78StoppedOnIsa =
    "The LM78 at I/O ports 0x295-0x296 has stopped answering; its reading comes back at the "
    "first poll it answers. Click SMB bus under LM78 status to read it over the SMBus "
    "instead.";

std::string NotFound(const char* line) { return std::string(line) + kLookedForOnce; }

// The simulated board behind a road that may know why a chip cannot
// answer, as the real roads do; the test changes the reason as it goes.
class RoadOverBoard final : public kelvane::io::PortBackend {
public:
    explicit RoadOverBoard(SimulatedBoard& board) : board_(board) {}
    std::uint8_t ReadPortByte(std::uint16_t port) override { return board_.ReadPortByte(port); }
    void WritePortByte(std::uint16_t port, std::uint8_t value) override {
        board_.WritePortByte(port, value);
    }
    void Sleep(std::uint32_t milliseconds) override { board_.Sleep(milliseconds); }
    std::string NoAnswerReason(Chip chip) const override {
        const std::lock_guard lock(mutex_);
        return reasons_[chip == Chip::kLm78 ? 0 : 1];
    }
    void SetReason(Chip chip, std::string line) {
        const std::lock_guard lock(mutex_);
        reasons_[chip == Chip::kLm78 ? 0 : 1] = std::move(line);
    }

private:
    SimulatedBoard& board_;
    mutable std::mutex mutex_;
    std::string reasons_[2];
};

class NoReadingReason : public ::testing::Test {
protected:
    NoReadingReason() {
        board.SetSleeps(false);
        board.SetLm78Temperature(40);
        board.SetLm75Temperature(45);
    }
    // What the pointer and a screen reader find on a reading's box.
    void ExpectReason(Sensor sensor, const std::string& line) {
        SCOPED_TRACE(kelvane::testing::SensorName(sensor));
        EXPECT_EQ(harness.ShownText(sensor) == "N.A.", !line.empty()) << harness.ShownText(sensor);
        EXPECT_EQ(harness.TipText(sensor), line);
        EXPECT_EQ(harness.AccessibleDescription(sensor), line);
    }

    SimulatedBoard board;
    RoadOverBoard road{board};
    MonitorSession harness{road};
};

// The monitor's own lines, for a road that works: what was missing at
// start, or what stopped answering since, and where each was looked for.
struct OwnLineCase {
    const char* name;
    void (*atStart)(SimulatedBoard&);
    // After the first tick, before the second.
    void (*thenDo)(SimulatedBoard&, MonitorSession&);
    std::string sys, cpu;  // the tips after the second tick
    friend void PrintTo(const OwnLineCase& c, std::ostream* out) { *out << c.name; }
};

class OwnLine : public NoReadingReason, public ::testing::WithParamInterface<OwnLineCase> {};

TEST_P(OwnLine, NamesTheChipAndWhereItWasLookedFor) {
    const OwnLineCase& c = GetParam();
    if (c.atStart) c.atStart(board);
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    harness.Tick();
    if (c.thenDo) c.thenDo(board, harness);
    harness.Tick();
    ExpectReason(Sensor::kSystem, c.sys);
    ExpectReason(Sensor::kCpu, c.cpu);
    EXPECT_TRUE(harness.boxes.empty()) << "the road gave no line: no box";
}

INSTANTIATE_TEST_SUITE_P(
    Boards, OwnLine,
    ::testing::Values(OwnLineCase{"BothAnswer", nullptr, nullptr, "", ""},
                      OwnLineCase{"NoHost", [](SimulatedBoard& b) { b.SetHostPresent(false); },
                                  nullptr, NotFound(kNoHostSys), NotFound(kNoHostCpu)},
                      OwnLineCase{"NeitherChip",
                                  [](SimulatedBoard& b) {
                                      b.SetLm78IsaPresent(false);
                                      b.SetLm75Present(false);
                                  },
                                  nullptr, NotFound(kNoLm78), NotFound(kNoLm75)},
                      OwnLineCase{"Lm75Stops", nullptr,
                                  [](SimulatedBoard& b, MonitorSession&) {
                                      b.SetFaults({.lm75StopsAnswering = true});
                                  },
                                  "", kLm75Stopped},
                      OwnLineCase{"Lm78StopsOnTheSmbus", nullptr,
                                  [](SimulatedBoard& b, MonitorSession&) {
                                      b.SetFaults({.lm78StopsAnswering = true});
                                  },
                                  kLm78StoppedOnTheSmbus, ""},
                      OwnLineCase{"Lm78StopsOnIsa", nullptr,
                                  [](SimulatedBoard& b, MonitorSession& s) {
                                      s.ClickIsa();  // the pair now reads it over the ISA ports
                                      b.SetFaults({.lm78StopsAnswering = true});
                                  },
                                  kLm78StoppedOnIsa, ""},
                      // The host gone after start: both stop, each where it was read.
                      OwnLineCase{
                          "HostGoesAfterStart", nullptr,
                          [](SimulatedBoard& b, MonitorSession&) { b.SetHostPresent(false); },
                          kLm78StoppedOnTheSmbus, kLm75Stopped}),
    [](const auto& info) { return std::string(info.param.name); });

// The road's line, when it has one, is the box's, asked afresh at each
// tick, as the user reads it: a plain sentence first, then the line
// without the program's name; a chip that answers again carries none.
TEST_F(NoReadingReason, TheRoadsLineWinsAndIsAskedAtEveryTick) {
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    board.SetFaults({.lm75StopsAnswering = true});
    harness.Tick();
    ExpectReason(Sensor::kCpu, kLm75Stopped);

    const std::string line = "kelvane: the road gave out; carrying on as if no sensor answers.";
    road.SetReason(Chip::kLm75, line);
    harness.Tick();
    ExpectReason(Sensor::kCpu,
                 "The CPU temperature cannot be read on this computer.\n\n"
                 "The road gave out; carrying on as if no sensor answers.");
    ExpectReason(Sensor::kSystem, "");

    board.SetFaults({});
    harness.Tick();
    EXPECT_EQ(harness.ShownText(Sensor::kCpu), "     45");
    ExpectReason(Sensor::kCpu, "");
}

TEST_F(NoReadingReason, AChipMissingAtStartCarriesTheRoadsLine) {
    board.SetLm75Present(false);
    const std::string line = "kelvane: /dev/i2c-0 cannot do SMBus word-data reads.";
    road.SetReason(Chip::kLm75, line);
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    harness.Tick();
    ExpectReason(Sensor::kCpu,
                 "The CPU temperature cannot be read on this computer.\n\n"
                 "/dev/i2c-0 cannot do SMBus word-data reads.");
    ExpectReason(Sensor::kSystem, "");
    EXPECT_TRUE(harness.boxes.empty()) << "the LM78 was reached";
}

// --- The box for a road that reached neither chip ----------------------------

constexpr const char* kReachedNeither =
    "No temperature sensor was found on this computer: both readings show N.A.";
constexpr const char* kTrySimulator = "Run KELVANE Simulator to try it on a simulated board.";

struct NoChipCase {
    const char* name;
    std::string lm78Line, lm75Line;  // the road's, as stderr has them
    std::string lm78Tip, lm75Tip;    // as the readings' tips have them
    std::vector<std::string> boxes;  // what comes up once the window shows
    friend void PrintTo(const NoChipCase& c, std::ostream* out) { *out << c.name; }
};

class NoChipReached : public ::testing::TestWithParam<NoChipCase> {};

TEST_P(NoChipReached, OneInformationBoxOnceTheWindowShows) {
    const NoChipCase& c = GetParam();
    kelvane::io::AbsentBusBackend nothing(c.lm78Line, c.lm75Line);
    MonitorSession harness(nothing);
    std::vector<bool> windowShown;
    harness.onBox = [&](const char*) {
        windowShown.push_back(harness.WindowOpen());
        return IDOK;
    };
    harness.Open(MonitorSession::Ticks::kOnlyTick);
    for (int i = 0; i < 3; ++i) harness.Tick();

    EXPECT_EQ(harness.boxes, c.boxes);
    EXPECT_EQ(windowShown, std::vector<bool>(c.boxes.size(), true));
    for (const UINT type : harness.boxTypes) EXPECT_EQ(type & MB_ICONMASK, MB_ICONINFORMATION);
    // The readings' boxes carry the same lines; where the road gives none,
    // the monitor's own: no host answered there.
    EXPECT_EQ(harness.TipText(Sensor::kSystem),
              c.lm78Line.empty() ? NotFound(kNoHostSys) : c.lm78Tip);
    EXPECT_EQ(harness.TipText(Sensor::kCpu), c.lm75Line.empty() ? NotFound(kNoHostCpu) : c.lm75Tip);
}

const std::string kLine =
    "kelvane: no kernel SMBus adapter for the host at 0x5F00, and no PIIX4-family SMBus "
    "function is on the PCI bus, so the I/O ports are left alone; --bus=i2c-dev:N reads the "
    "sensors through another adapter (i2cdetect -l lists them). Carrying on as if no sensor "
    "answers.";
const std::string kOtherLine = "kelvane: /dev/i2c-0 cannot do SMBus word-data reads.";
// The lines' details as the user reads them: no program name in front, no
// "carrying on" that only stderr's reader needs.
const std::string kDetails =
    "No kernel SMBus adapter for the host at 0x5F00, and no PIIX4-family SMBus function is on "
    "the PCI bus, so the I/O ports are left alone; --bus=i2c-dev:N reads the sensors through "
    "another adapter (i2cdetect -l lists them).";
const std::string kOtherDetails = "/dev/i2c-0 cannot do SMBus word-data reads.";
const std::string kSys = "The system temperature cannot be read on this computer.\n\n";
const std::string kCpu = "The CPU temperature cannot be read on this computer.\n\n";

INSTANTIATE_TEST_SUITE_P(
    Roads, NoChipReached,
    ::testing::Values(NoChipCase{"OneLineForBoth",
                                 kLine,
                                 kLine,
                                 kSys + kDetails,
                                 kCpu + kDetails,
                                 {std::string(kReachedNeither) + "\n\n" + kDetails + "\n\n" +
                                  kTrySimulator}},
                      NoChipCase{"ALineForEach",
                                 kLine,
                                 kOtherLine,
                                 kSys + kDetails,
                                 kCpu + kOtherDetails,
                                 {std::string(kReachedNeither) + "\n\n" + kDetails + "\n\n" +
                                  kOtherDetails + "\n\n" + kTrySimulator}},
                      NoChipCase{"ALineForOne",
                                 "",
                                 kOtherLine,
                                 "",
                                 kCpu + kOtherDetails,
                                 {std::string(kReachedNeither) + "\n\n" + kOtherDetails + "\n\n" +
                                  kTrySimulator}},
                      // A road that works, with nothing on it: the readings' tips tell.
                      NoChipCase{"NoLine", "", "", "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
