// SPDX-License-Identifier: MIT
// The road choice apart from the machine: the decision over a table of
// machines' facts (road, ranges, each chip's reason), and the words of
// every reason, once each, as stderr and the readings' tips give them.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "hw/road/road_decision.h"
#include "hw/road/road_facts.h"
#include "hw/road/road_words.h"

namespace {

using kelvane::hw::direct::PortRange;
using kelvane::hw::road::BusChoice;
using kelvane::hw::road::MachineFacts;
using kelvane::hw::road::Reason;
using kelvane::hw::road::RoadDecision;
using Kind = RoadDecision::Kind;
using Mode = BusChoice::Mode;

// A first port and a count, not a last port: 0x295 with 2 ports is what the words below print as
// 0x295-0x296.
const PortRange kLm78{0x295, 2};
// Six ports from 0x5F00, so the last is 0x5F05. The words name the host by its first port alone,
// as in "the host at 0x5F00", and print the whole range only where they speak of the I/O ports.
const PortRange kHost{0x5F00, 6};
// The order counts: the LM78's pair comes first and the SMBus host second. The expected `ranges`
// and the printed "0x295-0x296, 0x5F00-0x5F05" both keep it, so swapping the two here would fail
// rows in both tables.
const kelvane::hw::road::ProgramPorts kPorts{kLm78, kHost};
// The expected lines repeat this text by hand inside their parentheses, so a change here has to be
// made in each of those lines too.
constexpr const char* kPiix4 = "SMBus PIIX4 adapter at 5f00";
// An owner is one ready-made text, driver and device together. The decision turns on there being
// an owner at all, while the words put the text between parentheses as it stands.
constexpr const char* kLm78Owner = "lm78, platform device lm78.656";
// An owner of the SMBus host rather than of the LM78's pair. The difference decides the outcome:
// an owned pair costs only the LM78, an owned host rules out the raw ports altogether.
constexpr const char* kAmdHost = "piix4_smbus, PCI 0000:00:14.0 1022:790b";

// A machine with a free PIIX4 function and nothing bound: the raw ports'
// best case, which each row spoils in its own way.
MachineFacts Free() {
    // No adapter, owner or asked name is set, so those facts keep their defaults. Given these
    // facts, both the automatic choice and --bus=ports end on the direct road with both ranges,
    // which means that whatever a row gets instead comes from the one or more facts it changed.
    return {.ports = kPorts, .piix4Function = true, .portIo = true, .rawIoGranted = true};
}

// An aggregate filled by position, so the members' order is the order of every row in the table:
// name, facts, choice, expected decision.
struct DecisionCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
    // failing row would be shown as a dump of the struct's bytes instead of its name.
    friend void PrintTo(const DecisionCase& c, std::ostream* out) { *out << c.name; }
    MachineFacts facts;
    BusChoice choice;
    // The whole decision is expected, not just the road. Fields a row leaves out stand at
    // RoadDecision's defaults, so a row with no `.lm78` expects no reason against that chip.
    RoadDecision decision;
};

// The fixture holds no state, because Decide is given everything it needs as arguments. No row can
// affect another, and none of them touches a port or a device.
class RoadDecide : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(RoadDecide, FollowsTheFacts) {
    const DecisionCase& c = GetParam();
    // One comparison covers the road, the reason, the adapter, the ranges and both chips' reasons,
    // so a right road reached for the wrong reason still fails.
    EXPECT_EQ(kelvane::hw::road::Decide(c.facts, c.choice), c.decision);
}

// The facts come by value, so a change stays within its own row. `change` is a plain function
// pointer, which only a lambda without captures converts to; a row that needs a value from outside
// has to use a constant such as kLm78Owner.
MachineFacts With(MachineFacts facts, void (*change)(MachineFacts&)) {
    change(facts);
    return facts;
}

// With no road at all, both chips are silent for the same reason as the whole. That differs from
// an owned pair, where the road is still direct and only `.lm78` carries a reason. No ranges and
// no adapter are set, so nothing may be left over from a road that was considered and dropped.
RoadDecision NothingFor(Reason reason) {
    return {.road = Kind::kNothing, .why = reason, .lm78 = reason, .lm75 = reason};
}

// Empty braces, so the Auto rows also pin down that a BusChoice nobody has filled in means the
// automatic choice.
const BusChoice kAuto{};
// Only the mode is given. The second member, the adapter's number, matters to Mode::kI2cDev alone
// in these rows, as in BusChoice{Mode::kI2cDev, 7}.
const BusChoice kPortsAsked{Mode::kPorts};

// The lambda at the end makes each row's name part of its test's name, so names must be unique
// within the table and hold only letters, digits and underscores; a space or a dash would be
// refused when the tests are registered.
INSTANTIATE_TEST_SUITE_P(
    Table, RoadDecide,
    ::testing::Values(
        DecisionCase{"AutoTakesTheHostsAdapterWhateverElseIsThere",
                     With(Free(),
                          [](MachineFacts& f) {
                              // A number and a name. Both are expected back in the decision: 1 as
                              // `.adapter` and the text as `.adapterName`.
                              f.hostAdapter = {{1, kPiix4}};
                              // The owner here is the adapter itself, i2c-1. An owned host without
                              // an adapter gives kHostOwned further down, so this row shows that
                              // the adapter is looked for first and that its own hold on the host
                              // is no obstacle.
                              f.hostOwner = "i2c-1, SMBus PIIX4 adapter at 5f00";
                              // The owned pair must leave no trace either: the expected decision
                              // has no `.lm78` reason, since the kernel's road does not use the
                              // LM78's I/O ports.
                              f.pairOwner = kLm78Owner;
                          }),
                     kAuto,
                     {.road = Kind::kKernel, .adapter = 1, .adapterName = kPiix4}},
        DecisionCase{"AutoWithoutAdapterTakesBothRanges",
                     Free(),
                     kAuto,
                     {.road = Kind::kDirect, .why = Reason::kPortsTaken, .ranges = {kLm78, kHost}}},
        DecisionCase{"AutoLeavesAnOwnedPairAlone",
                     With(Free(), [](MachineFacts& f) { f.pairOwner = kLm78Owner; }),
                     kAuto,
                     {.road = Kind::kDirect,
                      .why = Reason::kPairOwned,
                      .ranges = {kHost},
                      .lm78 = Reason::kPairOwned}},
        DecisionCase{"AutoWithoutConsentTakesNothing",
                     With(Free(), [](MachineFacts& f) { f.rawIoGranted = false; }), kAuto,
                     NothingFor(Reason::kNotGranted)},
        DecisionCase{"PortsAskedNeedNoConsent",
                     With(Free(), [](MachineFacts& f) { f.rawIoGranted = false; }),
                     kPortsAsked,
                     {.road = Kind::kDirect, .why = Reason::kPortsTaken, .ranges = {kLm78, kHost}}},
        DecisionCase{"PortsAskedLeaveAnOwnedPairAlone",
                     With(Free(), [](MachineFacts& f) { f.pairOwner = kLm78Owner; }),
                     kPortsAsked,
                     {.road = Kind::kDirect,
                      .why = Reason::kPairOwned,
                      .ranges = {kHost},
                      .lm78 = Reason::kPairOwned}},
        // The checks come in one order, whichever mode asks: no ports at
        // all, then an owned host, then no PIIX4 function, then the consent.
        DecisionCase{"AutoNotOnX86IsTheFirstReason",
                     With(Free(),
                          [](MachineFacts& f) {
                              // All four obstacles are present at once and only the first in the
                              // order may be reported. Each later row of this group clears the one
                              // in front: with portIo back, kHostOwned is expected, and with the
                              // owner gone too, kNoPiix4Function.
                              f.portIo = false;
                              f.hostOwner = kAmdHost;
                              f.piix4Function = false;
                              f.rawIoGranted = false;
                          }),
                     kAuto, NothingFor(Reason::kNoPortIo)},
        DecisionCase{"PortsNotOnX86", With(Free(), [](MachineFacts& f) { f.portIo = false; }),
                     kPortsAsked, NothingFor(Reason::kNoPortIo)},
        DecisionCase{"AutoOwnedHostBeforeNoPiix4",
                     With(Free(),
                          [](MachineFacts& f) {
                              // portIo stays true from Free(), so the port check passes and the
                              // owner is the first of the three remaining obstacles.
                              f.hostOwner = kAmdHost;
                              f.piix4Function = false;
                              f.rawIoGranted = false;
                          }),
                     kAuto, NothingFor(Reason::kHostOwned)},
        DecisionCase{"PortsOwnedHost",
                     With(Free(),
                          [](MachineFacts& f) {
                              // Both ranges are owned, and the host's owner outweighs the pair's.
                              // The result is kNothing with kHostOwned for both chips, not the
                              // direct road with the LM78 left out that an owned pair alone would
                              // give.
                              f.hostOwner = kAmdHost;
                              f.pairOwner = kLm78Owner;
                          }),
                     kPortsAsked, NothingFor(Reason::kHostOwned)},
        DecisionCase{"AutoNoPiix4BeforeTheConsent",
                     With(Free(),
                          [](MachineFacts& f) {
                              // Two obstacles remain, the last two in the order. Were the consent
                              // checked first, the user would be told to grant port access on a
                              // machine where the grant would change nothing.
                              f.piix4Function = false;
                              f.rawIoGranted = false;
                          }),
                     kAuto, NothingFor(Reason::kNoPiix4Function)},
        DecisionCase{"PortsNoPiix4", With(Free(), [](MachineFacts& f) { f.piix4Function = false; }),
                     kPortsAsked, NothingFor(Reason::kNoPiix4Function)},
        DecisionCase{"I2cDevTakesTheAdapterAskedForWhateverElseIsThere",
                     With(Free(),
                          [](MachineFacts& f) {
                              // Adapter 1 is the one the automatic choice would take. The request
                              // names 7, and the decision must carry 7 with that adapter's own
                              // name, so a mix-up between the two shows in either field.
                              f.hostAdapter = {{1, kPiix4}};
                              // The name belonging to the adapter asked for, kept apart from
                              // hostAdapter's. In the next row it is missing, and the request is
                              // followed all the same, only without a name.
                              f.askedName = "CP2112 SMBus Bridge on hidraw0";
                              // Lack of port I/O is the first obstacle for the raw ports, but it
                              // does not count here, as the adapter is reached through the kernel.
                              f.portIo = false;
                          }),
                     BusChoice{Mode::kI2cDev, 7},
                     {.road = Kind::kKernel,
                      .why = Reason::kAdapterAsked,
                      .adapter = 7,
                      .adapterName = "CP2112 SMBus Bridge on hidraw0"}},
        DecisionCase{"I2cDevWithoutAName",
                     MachineFacts{.ports = kPorts},
                     BusChoice{Mode::kI2cDev, 2},
                     {.road = Kind::kKernel, .why = Reason::kAdapterAsked, .adapter = 2}}),
    [](const auto& info) { return info.param.name; });

// Each reason's words, with what they name.
struct WordsCase {
    const char* name;
    friend void PrintTo(const WordsCase& c, std::ostream* out) { *out << c.name; }
    // Handed to Words beside the telling, not read from the decision in it. That lets a row state
    // a reason that arises after the decision, such as a lock already held or a device that does
    // not open, on facts from which Decide would choose a working road.
    Reason reason;
    // Everything the sentence may need to name: the program's path, the choice, the facts, the
    // decision, the lock directory and what went wrong afterwards.
    kelvane::hw::road::Telling telling;
    // The complete text, compared character by character, with no newline at its end. Where it
    // quotes an error, as "Input/output error" for EIO, the wording is glibc's in English, so
    // another C library or locale can give a different text.
    const char* line;
};

// Stateless like RoadDecide: the telling in each row is built before the test runs, and Words only
// turns it into text.
class RoadWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(RoadWords, SayEachReasonOnce) {
    const WordsCase& c = GetParam();
    // Words gets the row's reason even where the telling's decision holds another one, so the
    // reason picks the sentence and the telling fills it in.
    EXPECT_EQ(kelvane::hw::road::Words(c.reason, c.telling), c.line);
}

// A telling on the machine `facts` for `choice`, with the decision as made.
kelvane::hw::road::Telling On(MachineFacts facts, BusChoice choice,
                              kelvane::hw::road::Setback setback = {}) {
    // Decided before the return statement, because `facts` is moved into the telling there and
    // would no longer be fit to decide on. Using the real Decide keeps the ranges in step with the
    // facts: with an owned pair, the lock's words name 0x5F00-0x5F05 alone.
    const RoadDecision decision = kelvane::hw::road::Decide(facts, choice);
    // The path serves twice: its last part, "kelvane", opens each line, and the whole of it stands
    // in the setcap command. A setback left out stays empty, which is the case for reasons that
    // are settled by the facts alone.
    return {.programPath = "/usr/bin/kelvane",
            .choice = choice,
            .facts = std::move(facts),
            .decision = decision,
            .lockDirectory = "/run/lock",
            .setback = std::move(setback)};
}
// A machine whose host the kernel already serves. The automatic choice then settles on adapter
// `n`, and the words build /dev/i2c-n from that number. Facts about port access are not set, since
// this road does not need them.
MachineFacts Adapter(int n, const char* name) {
    MachineFacts facts{.ports = kPorts};
    facts.hostAdapter = {{n, name}};
    return facts;
}
// For requests by number, --bus=i2c-dev:N. The number is not a fact of the machine but comes with
// the choice, so each row gives it next to this call, as in {Mode::kI2cDev, 7}.
MachineFacts Asked(const char* name) {
    MachineFacts facts{.ports = kPorts};
    // A null name leaves askedName at its default, which stands for an adapter whose name is not
    // known. The line then has "/dev/i2c-2" with no parentheses after it, rather than an empty
    // pair.
    if (name) facts.askedName = name;
    return facts;
}
// The same text as the literal in the decision table's i2c-dev row, here for the words about that
// adapter.
constexpr const char* kCp2112 = "CP2112 SMBus Bridge on hidraw0";
// Goes in as the setback's `detail`, and the lines print it from there. The lock directory reaches
// the telling separately and shows in the LockUntakable row's advice to check that /run/lock
// exists.
constexpr const char* kLock = "/run/lock/kelvane-ports.lock";

// Many reasons have two rows, as the choice changes the wording. ByConsent rows first say that the
// host has no kernel adapter, since that is why the ports were considered; AsAsked rows answer
// --bus=ports instead. The error can change the advice too: for kNoPortAccess, EPERM leads to the
// setcap command, while ENOSYS leaves only kelvane-sim, as no grant helps on a kernel without
// ioperm.
INSTANTIATE_TEST_SUITE_P(
    Table, RoadWords,
    ::testing::Values(
        WordsCase{"NothingToSay", Reason::kNone, On(Adapter(1, kPiix4), kAuto), ""},
        WordsCase{"AdapterAsked", Reason::kAdapterAsked, On(Asked(kCp2112), {Mode::kI2cDev, 7}),
                  "kelvane: using /dev/i2c-7 (CP2112 SMBus Bridge on hidraw0), as "
                  "--bus=i2c-dev:7 asks."},
        WordsCase{"AdapterAskedWithoutAName", Reason::kAdapterAsked,
                  On(Asked(nullptr), {Mode::kI2cDev, 2}),
                  "kelvane: using /dev/i2c-2, as --bus=i2c-dev:2 asks."},
        WordsCase{"PortsTakenByConsent", Reason::kPortsTaken, On(Free(), kAuto),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00; using I/O ports "
                  "0x295-0x296, 0x5F00-0x5F05 directly."},
        WordsCase{"PortsTakenAsAsked", Reason::kPortsTaken, On(Free(), kPortsAsked),
                  "kelvane: using I/O ports 0x295-0x296, 0x5F00-0x5F05 directly, as --bus=ports "
                  "asks."},
        WordsCase{"PairOwnedByConsent", Reason::kPairOwned,
                  On(With(Free(), [](MachineFacts& f) { f.pairOwner = kLm78Owner; }), kAuto),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00; using I/O ports "
                  "0x5F00-0x5F05 directly, not the LM78's 0x295-0x296, which a kernel driver owns "
                  "(lm78, platform device lm78.656), so the LM78 does not answer."},
        WordsCase{"PairOwnedAsAsked", Reason::kPairOwned,
                  On(With(Free(), [](MachineFacts& f) { f.pairOwner = kLm78Owner; }), kPortsAsked),
                  "kelvane: using I/O ports 0x5F00-0x5F05 directly, as --bus=ports asks, not the "
                  "LM78's 0x295-0x296, which a kernel driver owns (lm78, platform device "
                  "lm78.656), so the LM78 does not answer."},
        WordsCase{"NoPortIoByConsent", Reason::kNoPortIo,
                  On(With(Free(), [](MachineFacts& f) { f.portIo = false; }), kAuto),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00, and I/O ports "
                  "0x295-0x296, 0x5F00-0x5F05 exist only on x86 machines; run kelvane-sim for the "
                  "simulated board. Carrying on as if no sensor answers."},
        WordsCase{"NoPortIoAsAsked", Reason::kNoPortIo,
                  On(With(Free(), [](MachineFacts& f) { f.portIo = false; }), kPortsAsked),
                  "kelvane: I/O ports 0x295-0x296, 0x5F00-0x5F05 exist only on x86 machines; run "
                  "kelvane-sim for the simulated board. Carrying on as if no sensor answers."},
        WordsCase{"HostOwnedByConsent", Reason::kHostOwned,
                  On(With(Free(),
                          [](MachineFacts& f) {
                              // Two owners in one sentence: the host's is the reason, and the
                              // pair's is added so that the user learns of both drivers at once.
                              // Nothing was asked for, so the line says the ports are "left
                              // alone", not "refused".
                              f.hostOwner = kAmdHost;
                              f.pairOwner = "it87, platform device it87.656";
                          }),
                     kAuto),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00, and a kernel driver "
                  "owns the SMBus host (piix4_smbus, PCI 0000:00:14.0 1022:790b) and the LM78's "
                  "I/O ports 0x295-0x296 (it87, platform device it87.656), so the I/O ports are "
                  "left alone; --bus=i2c-dev:N reads the sensors through another adapter "
                  "(i2cdetect -l lists them). Carrying on as if no sensor answers."},
        WordsCase{"HostOwnedAsAskedWithoutAnAdapter", Reason::kHostOwned,
                  On(With(Free(),
                          [](MachineFacts& f) {
                              // The same machine as in the row before, now with --bus=ports. The
                              // line has to say "refused" and give the ground for it, a collision
                              // with the driver's transfers, because an explicit request is being
                              // turned down.
                              f.hostOwner = kAmdHost;
                              f.pairOwner = "it87, platform device it87.656";
                          }),
                     kPortsAsked),
                  "kelvane: --bus=ports refused: a kernel driver owns the SMBus host "
                  "(piix4_smbus, PCI 0000:00:14.0 1022:790b) and the LM78's I/O ports "
                  "0x295-0x296 (it87, platform device it87.656), and raw port access would "
                  "collide with its transfers; --bus=i2c-dev:N reads the sensors through another "
                  "adapter (i2cdetect -l lists them). Carrying on as if no sensor answers."},
        WordsCase{"HostOwnedAsAskedByTheHostsAdapter", Reason::kHostOwned,
                  On(With(Adapter(0, kPiix4),
                          [](MachineFacts& f) {
                              // The owner is adapter 0 itself, so the advice changes from trying
                              // another adapter to leaving out --bus and sharing /dev/i2c-0. Zero
                              // is a real adapter number here and must not be taken for "no
                              // adapter".
                              f.hostOwner = "i2c-0, SMBus PIIX4 adapter at 5f00";
                              // Adapter() does not set this fact. It is set here so that Decide
                              // gets past the port check, which comes first, and arrives at the
                              // owned host that the row is about.
                              f.portIo = true;
                          }),
                     kPortsAsked),
                  "kelvane: --bus=ports refused: a kernel driver owns the SMBus host (i2c-0, "
                  "SMBus PIIX4 adapter at 5f00), and raw port access would collide with its "
                  "transfers; leave out --bus to share the bus through /dev/i2c-0. Carrying on as "
                  "if no sensor answers."},
        WordsCase{"NoPiix4FunctionByConsent", Reason::kNoPiix4Function,
                  On(With(Free(),
                          [](MachineFacts& f) {
                              // The reason itself; the pair's owner on the next line only adds a
                              // clause. The row after this one has no owner, and its line is the
                              // same but for that clause.
                              f.piix4Function = false;
                              f.pairOwner = "nct6775, platform device nct6775.656";
                          }),
                     kAuto),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00, and no PIIX4-family "
                  "SMBus function is on the PCI bus, and a kernel driver owns the LM78's I/O ports "
                  "0x295-0x296 (nct6775, platform device nct6775.656), so the I/O ports are left "
                  "alone; --bus=i2c-dev:N reads the sensors through another adapter (i2cdetect -l "
                  "lists them). Carrying on as if no sensor answers."},
        WordsCase{"NoPiix4FunctionAndNoOwnerByConsent", Reason::kNoPiix4Function,
                  On(With(Free(), [](MachineFacts& f) { f.piix4Function = false; }), kAuto),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00, and no PIIX4-family "
                  "SMBus function is on the PCI bus, so the I/O ports are left alone; "
                  "--bus=i2c-dev:N reads the sensors through another adapter (i2cdetect -l lists "
                  "them). Carrying on as if no sensor answers."},
        WordsCase{"NoPiix4FunctionAsAsked", Reason::kNoPiix4Function,
                  On(With(Free(),
                          [](MachineFacts& f) {
                              // As asked, the line also explains the refusal: without a
                              // PIIX4-family function, whatever answers at 0x5F00-0x5F05 is not a
                              // host the program may drive. The automatic choice's line only says
                              // that the ports are left alone.
                              f.piix4Function = false;
                              f.pairOwner = "nct6775, platform device nct6775.656";
                          }),
                     kPortsAsked),
                  "kelvane: --bus=ports refused: no PIIX4-family SMBus function is on the PCI "
                  "bus, so whatever answers at 0x5F00-0x5F05 is no host kelvane may drive, and a "
                  "kernel driver owns the LM78's I/O ports 0x295-0x296 (nct6775, platform device "
                  "nct6775.656); --bus=i2c-dev:N reads the sensors through another adapter "
                  "(i2cdetect -l lists them). Carrying on as if no sensor answers."},
        WordsCase{"NotGranted", Reason::kNotGranted,
                  On(With(Free(), [](MachineFacts& f) { f.rawIoGranted = false; }), kAuto),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00; load its kernel "
                  "driver (sudo modprobe i2c-piix4 i2c-dev), or have an administrator grant the "
                  "program the I/O ports: sudo setcap cap_sys_rawio+ep /usr/bin/kelvane. Carrying "
                  "on as if no sensor answers."},
        WordsCase{"NoI2cDevModule", Reason::kNoI2cDevModule, On(Adapter(1, kPiix4), kAuto),
                  "kelvane: no /dev/i2c-1 (SMBus PIIX4 adapter at 5f00); load the i2c-dev "
                  "module: sudo modprobe i2c-dev. Carrying on as if no sensor answers."},
        WordsCase{"NoDeviceNode", Reason::kNoDeviceNode, On(Asked(nullptr), {Mode::kI2cDev, 9}),
                  "kelvane: no /dev/i2c-9; i2cdetect -l lists the adapters there are. Carrying on "
                  "as if no sensor answers."},
        WordsCase{"DeviceNotAllowed", Reason::kDeviceNotAllowed, On(Adapter(1, kPiix4), kAuto),
                  "kelvane: no permission to open /dev/i2c-1 (SMBus PIIX4 adapter at 5f00); add "
                  "yourself to the i2c group, or grant access to /dev/i2c-1. Carrying on as if no "
                  "sensor answers."},
        WordsCase{"DeviceUnopenable", Reason::kDeviceUnopenable,
                  On(Adapter(1, kPiix4), kAuto, {.error = ENODEV}),
                  "kelvane: cannot open /dev/i2c-1 (SMBus PIIX4 adapter at 5f00): No such "
                  "device; i2cdetect -l lists the adapters there are. Carrying on as if no sensor "
                  "answers."},
        WordsCase{"FunctionsUnknown", Reason::kFunctionsUnknown,
                  On(Adapter(1, kPiix4), kAuto, {.error = EIO}),
                  "kelvane: cannot ask /dev/i2c-1 (SMBus PIIX4 adapter at 5f00) what it can do "
                  "(I2C_FUNCS: Input/output error), so no read is tried; i2cdetect -l lists the "
                  "adapters there are."},
        WordsCase{"NoByteData", Reason::kNoByteData, On(Asked(kCp2112), {Mode::kI2cDev, 7}),
                  "kelvane: /dev/i2c-7 (CP2112 SMBus Bridge on hidraw0) cannot do SMBus "
                  "byte-data reads, by which the LM78 is read, so it does not answer; "
                  "--bus=i2c-dev:N takes another adapter (i2cdetect -l lists them)."},
        WordsCase{"NoWordData", Reason::kNoWordData, On(Adapter(1, kPiix4), kAuto),
                  "kelvane: /dev/i2c-1 (SMBus PIIX4 adapter at 5f00) cannot do SMBus word-data "
                  "reads, by which the LM75 is read, so it does not answer; --bus=i2c-dev:N takes "
                  "another adapter (i2cdetect -l lists them)."},
        WordsCase{"NeitherRead", Reason::kNeitherRead, On(Adapter(1, kPiix4), kAuto),
                  "kelvane: /dev/i2c-1 (SMBus PIIX4 adapter at 5f00) cannot do SMBus byte-data "
                  "and word-data reads, by which the LM78 and the LM75 are read, so neither "
                  "answers; --bus=i2c-dev:N takes another adapter (i2cdetect -l lists them)."},
        WordsCase{"LockHeldByAKnownProcess", Reason::kLockHeld, On(Free(), kAuto, {.holder = 4242}),
                  "kelvane: another monitor (process 4242) is using the I/O ports 0x295-0x296, "
                  "0x5F00-0x5F05; close it first."},
        WordsCase{"LockHeldOnTheHostAlone", Reason::kLockHeld,
                  On(With(Free(), [](MachineFacts& f) { f.pairOwner = kLm78Owner; }), kAuto),
                  "kelvane: another monitor is using the I/O ports 0x5F00-0x5F05; close it "
                  "first."},
        WordsCase{"LockNotOursForItsLinks", Reason::kLockNotOurs,
                  On(Free(), kAuto, {.error = EMLINK, .detail = kLock}),
                  "kelvane: the lock file /run/lock/kelvane-ports.lock is not one kelvane made "
                  "(it has more than one link), so it is left alone and the I/O ports stay "
                  "closed; remove it (sudo rm /run/lock/kelvane-ports.lock) and start again. "
                  "Carrying on as if no sensor answers."},
        WordsCase{"LockNotOursForASymbolicLink", Reason::kLockNotOurs,
                  On(Free(), kAuto, {.error = ELOOP, .detail = kLock}),
                  "kelvane: the lock file /run/lock/kelvane-ports.lock is not one kelvane made "
                  "(it is a symbolic link), so it is left alone and the I/O ports stay closed; "
                  "remove it (sudo rm /run/lock/kelvane-ports.lock) and start again. Carrying on "
                  "as if no sensor answers."},
        WordsCase{"LockNotOursForItsOwner", Reason::kLockNotOurs,
                  On(Free(), kAuto, {.error = EPERM, .detail = kLock}),
                  "kelvane: the lock file /run/lock/kelvane-ports.lock is not one kelvane made "
                  "(it belongs to another user and is not a plain lock file), so it is left alone "
                  "and the I/O ports stay closed; remove it (sudo rm "
                  "/run/lock/kelvane-ports.lock) and start again. Carrying on as if no sensor "
                  "answers."},
        WordsCase{"LockUntakable", Reason::kLockUntakable,
                  On(Free(), kAuto, {.error = ENOENT, .detail = kLock}),
                  "kelvane: cannot take the lock /run/lock/kelvane-ports.lock (No such file or "
                  "directory) that keeps a second monitor off the I/O ports; check that /run/lock "
                  "exists and every user may create files in it. Carrying on as if no sensor "
                  "answers."},
        WordsCase{"NoPortAccessByConsent", Reason::kNoPortAccess,
                  On(Free(), kAuto, {.error = EPERM}),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00, and no access to I/O "
                  "ports 0x295-0x296, 0x5F00-0x5F05 (ioperm: Operation not permitted). Grant it "
                  "with: sudo setcap cap_sys_rawio+ep /usr/bin/kelvane, or run kelvane-sim for "
                  "the simulated board. Carrying on as if no sensor answers."},
        WordsCase{"NoPortAccessOnAKernelWithoutIt", Reason::kNoPortAccess,
                  On(Free(), kAuto, {.error = ENOSYS}),
                  "kelvane: no kernel SMBus adapter for the host at 0x5F00, and no access to I/O "
                  "ports 0x295-0x296, 0x5F00-0x5F05 (ioperm: Function not implemented). This "
                  "kernel has no user-mode port access; run kelvane-sim for the simulated board. "
                  "Carrying on as if no sensor answers."},
        WordsCase{"NoPortAccessAsAsked", Reason::kNoPortAccess,
                  On(Free(), kPortsAsked, {.error = EPERM}),
                  "kelvane: no access to I/O ports 0x295-0x296, 0x5F00-0x5F05 (ioperm: Operation "
                  "not permitted). Grant it with: sudo setcap cap_sys_rawio+ep /usr/bin/kelvane, "
                  "or run kelvane-sim for the simulated board. Carrying on as if no sensor "
                  "answers."},
        WordsCase{"KeeperDropFailed", Reason::kKeeperDropFailed,
                  On(Free(), kAuto, {.detail = "capng_apply"}),
                  "kelvane: the port keeper could not give up its privileges (capng_apply), so "
                  "the ports stay closed. Report this as a bug. Carrying on as if no sensor "
                  "answers."},
        WordsCase{"KeeperConfineFailed", Reason::kKeeperConfineFailed,
                  On(Free(), kAuto, {.error = EINVAL, .detail = "seccomp_load"}),
                  "kelvane: the port keeper could not confine itself (seccomp_load: Invalid "
                  "argument), so the ports stay closed. Report this as a bug. Carrying on as if no "
                  "sensor answers."},
        WordsCase{"KeeperLostWithAnErrno", Reason::kKeeperLost,
                  On(Free(), kAuto, {.error = EAGAIN}),
                  "kelvane: the port keeper did not start (Resource temporarily unavailable), so "
                  "the ports stay closed. Carrying on as if no sensor answers."},
        WordsCase{"KeeperLost", Reason::kKeeperLost, On(Free(), kAuto),
                  "kelvane: the port keeper did not start, so the ports stay closed. Carrying on "
                  "as if no sensor answers."}),
    [](const auto& info) { return info.param.name; });

// A plain TEST, so it does not use the RoadWords fixture above; its suite is RoadWords, while the
// table's rows run as Table/RoadWords.
TEST(RoadWords, BeginWithTheProgramsOwnName) {
    kelvane::hw::road::Telling telling = On(Free(), kPortsAsked);
    // On() always fills in /usr/bin/kelvane, so the path is replaced afterwards. A relative path
    // with a folder in it shows that only the part after the last slash, kelvane-dev, is printed;
    // the decision does not depend on it.
    telling.programPath = "./build/kelvane-dev";
    EXPECT_EQ(kelvane::hw::road::Words(Reason::kPortsTaken, telling),
              "kelvane-dev: using I/O ports 0x295-0x296, 0x5F00-0x5F05 directly, as --bus=ports "
              "asks.");
    // This function takes the program's name as it is to be printed, not a path, and the device's
    // path instead of an adapter number. The address must come out as 0x2D, in hexadecimal with a
    // capital letter.
    EXPECT_EQ(kelvane::hw::road::ForcedAddressWords("kelvane", std::nullopt, 0x2D, "/dev/i2c-3"),
              "kelvane: a kernel driver holds 0x2D on /dev/i2c-3; reading it anyway "
              "(I2C_SLAVE_FORCE, as i2cget -f does): a read through a command byte changes "
              "nothing the driver relies on.");
}

}  // namespace
