// SPDX-License-Identifier: MIT
// The monitor over the hwmon road against the monitor over the simulated
// board: sources reading what the board's chips hold must give the same
// start-up and ticks; a source that fails is N.A. with the road's reason
// and is back when it reads; and the road makes the monitor wait for no bus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "hw/hwmon/hwmon_ports.h"
#include "io/ports.h"
#include "monitor/monitoring_state.h"
#include "sim/board/simulated_board.h"
#include "testing/monitor_session.h"

namespace {

using namespace kelvane::testing;
using kelvane::hw::hwmon::FrontSource;
using kelvane::hw::hwmon::HwmonPorts;
using kelvane::hw::hwmon::SourceReader;
using kelvane::io::Chip;

// Runs a monitor session over a port backend and checks what the user would see. RunMonitor turns
// one session into a list of snapshots, and the parameterised test compares the list from the
// simulated board with the one from HwmonPorts. The other tests keep their own session open and,
// where a source fails, swap the reader's results between ticks, so each change shows at the next
// Tick(). The snapshots read the global g_state, so sessions run one after another, and a look
// must come before the next tick changes it.
struct Seen {
    int lm78Found, lm75Found;
    int isa, smb78, smb75;
    std::string sysText, cpuText;
    int sysTemp, cpuTemp;
    std::vector<std::string> boxes;
    int beeps;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend void PrintTo(const Seen& s, std::ostream* out) {
        *out << "found " << s.lm78Found << s.lm75Found << ", boxes " << s.isa << s.smb78 << s.smb75
             << ", texts '" << s.sysText << "' '" << s.cpuText << "', readings " << s.sysTemp << " "
             << s.cpuTemp << ", " << s.boxes.size() << " warnings, " << s.beeps << " beeps";
    }
};

// Each run yields four snapshots: one after Open() and one after each of three ticks.
constexpr int kTicks = 3;

std::vector<Seen> RunMonitor(kelvane::io::PortBackend& ports) {
    MonitorSession harness(ports);
    std::vector<Seen> seen;
    // The braces fill Seen by position, and several neighbouring fields are plain ints, so
    // swapping two of them here or in the struct would still compile and compare the wrong things
    // under the wrong labels. The warnings are copied whole, so a later one cannot change an
    // earlier snapshot.
    auto look = [&] {
        seen.push_back({g_state.bLM78Found, g_state.bLM75Found, harness.Check(IDC_LM78_ISA),
                        harness.Check(IDC_LM78_SMB), harness.Check(IDC_LM75_SMB),
                        harness.ControlText(IDC_SYS_TEMP).str(),
                        harness.ControlText(IDC_CPU_TEMP).str(), g_state.nSysTemp, g_state.nCpuTemp,
                        harness.boxes, harness.beeps});
    };
    harness.Open();
    // Looking before the first tick keeps start-up apart: a difference in what was found shows in
    // entry 0, not mixed with the ticks.
    look();
    for (int i = 0; i < kTicks; ++i) {
        harness.Tick();
        look();
    }
    // The session is destroyed on return, so the board's run has ended before the road's begins.
    return seen;
}

// Tests write to these results after the ports are built, so the reader must outlive the ports.
// Assign a whole Result to change state: that drops the old reading or failure, while setting one
// field would leave the other behind.
class SetReader final : public SourceReader {
public:
    Result Read(Chip chip) override { return chip == Chip::kLm78 ? lm78 : lm75; }
    Result lm78;
    Result lm75;
};

FrontSource Chosen(const char* name) { return {.chosen = true, .name = name}; }

struct Temperatures {
    const char* name;
    double celsius;
    // False means an LM75 missing from the board, and on the road a source whose result holds no
    // reading.
    bool lm75Reads;
    friend void PrintTo(const Temperatures& t, std::ostream* out) { *out << t.name; }
};

class HwmonRoadMonitor : public ::testing::TestWithParam<Temperatures> {};

TEST_P(HwmonRoadMonitor, ShowsWhatTheSimulatedBoardShows) {
    const Temperatures& t = GetParam();
    kelvane::sim::board::SimulatedBoard board;
    board.SetSleeps(false);
    board.SetLm78Temperature(t.celsius);
    board.SetLm75Temperature(t.celsius);
    board.SetLm75Present(t.lm75Reads);
    // Kept by value, so it no longer depends on the board's session when the road's list is
    // compared with it.
    const std::vector<Seen> onBoard = RunMonitor(board);

    SetReader reader;
    reader.lm78.celsius = t.celsius;
    // Left unset, the result has neither a reading nor a failure text, which the monitor must
    // treat like the board's absent chip.
    if (t.lm75Reads) reader.lm75.celsius = t.celsius;
    HwmonPorts ports(reader, Chosen("nct6798-isa-0290/temp1"), Chosen("coretemp-isa-0000/temp1"));
    EXPECT_EQ(RunMonitor(ports), onBoard);
}

// The -1 case matters because -1 in two's complement is 0xFF, the same byte an undriven ISA bus
// gives. 47.5 brings in the half degree, which the LM75 carries in its second byte and the LM78's
// register drops. The names avoid a dot or minus sign because gtest takes only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    Temperatures, HwmonRoadMonitor,
    // -1 C: no answer on the LM78's ISA pair at start, as on the board.
    ::testing::Values(Temperatures{"Minus3", -3, true}, Temperatures{"Minus1", -1, true},
                      Temperatures{"Zero", 0, true}, Temperatures{"Plus47_5", 47.5, true},
                      Temperatures{"Plus70", 70, true}, Temperatures{"Plus125", 125, true},
                      Temperatures{"Lm75Silent", 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HwmonRoadMonitorReasons, AFailedReadIsNaWithItsReasonUntilItReads) {
    SetReader reader;
    reader.lm78.celsius = 35;
    reader.lm75.celsius = 50;
    HwmonPorts ports(reader, Chosen("nct6798-isa-0290/temp1"), Chosen("coretemp-isa-0000/temp1"));
    MonitorSession harness(ports);
    harness.Open();
    harness.Tick();
    // A shown number carries its leading padding, so the text must match with its five spaces;
    // N.A. has none.
    EXPECT_EQ(harness.ShownText(Sensor::kCpu), "     50");
    const std::string why =
        "coretemp-isa-0000/temp1 gave no reading on this poll: the driver reported an I/O error "
        "(EIO). The reading comes back at the first poll it reads again.";
    // The new Result holds no temperature, so the 50 from the tick before must not linger on
    // screen.
    reader.lm75 = {.failure = why};
    harness.Tick();
    EXPECT_EQ(harness.ShownText(Sensor::kCpu), "N.A.");
    EXPECT_EQ(harness.TipText(Sensor::kCpu),
              "The CPU temperature cannot be read on this computer.\n\n" + why);
    // The two sources fail independently: the system reading stays while the CPU's is N.A.
    EXPECT_EQ(harness.ShownText(Sensor::kSystem), "     35");
    reader.lm75 = {.celsius = 51};
    harness.Tick();
    EXPECT_EQ(harness.ShownText(Sensor::kCpu), "     51");
}

// The window tells the truth about each reading's source: the reading's
// tip and accessible description, and its status box's, name it; an N.A.
// shows its reason instead, and the source again once it reads.
TEST(HwmonRoadMonitorSources, AreNamedInTheReadingsAndTheirStatusBoxes) {
    SetReader reader;
    reader.lm78.celsius = 35;
    reader.lm75.celsius = 50;
    // Both descriptions differ from the sources' names, so a tip built from the name instead would
    // fail here.
    const std::string systin =
        "nct6798-isa-0290 SYSTIN, read from the kernel's nct6775 driver (this board has no LM78)";
    const std::string lm75 = "LM75 at 0x4C, read from the kernel's lm75 driver";
    HwmonPorts ports(reader,
                     {.chosen = true, .name = "nct6798-isa-0290/temp1", .description = systin},
                     {.chosen = true, .name = "lm75-i2c-0-4c/temp1", .description = lm75});
    MonitorSession harness(ports);
    harness.Open();
    harness.Tick();
    EXPECT_EQ(harness.TipText(Sensor::kSystem), systin);
    EXPECT_EQ(harness.AccessibleDescription(Sensor::kSystem), systin);
    EXPECT_EQ(harness.TipText(Sensor::kCpu), lm75);
    EXPECT_EQ(harness.AccessibleDescription(Sensor::kCpu), lm75);
    // The LM78 is looked for both on ISA and on the SMBus, and one source stands behind both
    // boxes.
    for (const int box : {IDC_LM78_ISA, IDC_LM78_SMB}) {
        EXPECT_EQ(harness.ControlTip(box), systin);
        EXPECT_EQ(harness.ControlDescription(box), systin);
    }
    EXPECT_EQ(harness.ControlTip(IDC_LM75_SMB), lm75);
    EXPECT_EQ(harness.ControlDescription(IDC_LM75_SMB), lm75);

    reader.lm75 = {.failure = "lm75-i2c-0-4c/temp1 gave no reading on this poll"};
    harness.Tick();
    EXPECT_EQ(harness.TipText(Sensor::kCpu),
              "The CPU temperature cannot be read on this computer.\n\n"
              "lm75-i2c-0-4c/temp1 gave no reading on this poll");
    reader.lm75 = {.celsius = 49};
    harness.Tick();
    EXPECT_EQ(harness.TipText(Sensor::kCpu), lm75);
}

// Where the road reads the chips themselves, nothing is added: no source
// is named, and a reading shown has no tip.
TEST(HwmonRoadMonitorSources, NeedNoWordsForTheChipsThemselves) {
    kelvane::sim::board::SimulatedBoard board;
    // Keeps the board's simulated bus from really pausing; the road needs no such switch.
    board.SetSleeps(false);
    MonitorSession harness(board);
    harness.Open();
    harness.Tick();
    EXPECT_EQ(harness.TipText(Sensor::kCpu), "");
    EXPECT_EQ(harness.ControlTip(IDC_LM75_SMB), "");
}

TEST(HwmonRoadMonitorReasons, ANoSourceReasonIsTheReadingsTip) {
    SetReader reader;
    reader.lm75.celsius = 50;
    const std::string none = "No kernel temperature driver is loaded";
    // With no source chosen, the reason comes from the FrontSource and not from a failed read, so
    // reader.lm78 can stay unset.
    HwmonPorts ports(reader, {.noSourceReason = none}, Chosen("coretemp-isa-0000/temp1"));
    MonitorSession harness(ports);
    harness.Open();
    harness.Tick();
    EXPECT_EQ(harness.ShownText(Sensor::kSystem), "N.A.");
    EXPECT_EQ(harness.TipText(Sensor::kSystem),
              "The system temperature cannot be read on this computer.\n\n" + none);
    EXPECT_EQ(harness.ShownText(Sensor::kCpu), "     50");
}

}  // namespace
