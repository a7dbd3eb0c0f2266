// SPDX-License-Identifier: MIT
#include "hw/road/road_words.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hw/direct/direct_ports.h"
#include "hw/kernel/i2c_dev.h"
#include "hw/process/program_name.h"
#include "io/port_map.h"

namespace kelvane::hw::road {
namespace {

using process::ProgramName;

// Starts with a space because it is appended straight after a finished sentence. Lines for cases
// where a chip may still answer, or where the text already says what happens to the reads, go
// without it.
constexpr const char* kNothingAnswers = " Carrying on as if no sensor answers.";
// A bare clause with no full stop, so that it can follow a semicolon or stand as one branch of a
// choice; whoever uses it adds the "." itself.
constexpr const char* kOtherAdapters =
    "--bus=i2c-dev:N reads the sensors through another adapter (i2cdetect -l lists them)";
constexpr const char* kAndThe = " and ";

// The text takes 46 characters with a four-digit address, so 64 bytes hold it and its terminator
// with room to spare.
std::string NoHostAdapter() {
    char line[64];
    std::snprintf(line, sizeof line, "no kernel SMBus adapter for the host at 0x%04X",
                  io::port_map::kHostBase);
    return line;
}

// Copies the text at once, since strerror may reuse its buffer on the next call.
std::string Errno(int error) { return std::strerror(error); }

// Why a lock file at the lock's path was left alone.
const char* NotOurs(int error) {
    // ELOOP is what open gives for a symbolic link under O_NOFOLLOW. Any value other than the two
    // named, zero included, gets the general wording.
    switch (error) {
        case ELOOP:
            return "it is a symbolic link";
        case EMLINK:
            return "it has more than one link";
        default:
            return "it belongs to another user and is not a plain lock file";
    }
}

// The names a line is made of.
struct Names {
    // Members are initialised in the order they are declared, not the order listed here: `named`
    // needs `device` and `head` needs `name`, so those must stay declared first. All names are
    // built for every reason, even where the decision leaves adapter at -1 or ranges empty; a case
    // must use only those its road fills in.
    explicit Names(const Telling& t)
        : t(t),
          name(ProgramName(t.programPath)),
          device(kernel::I2cDevPath(t.decision.adapter)),
          named(t.decision.adapterName ? device + " (" + *t.decision.adapterName + ")" : device),
          host(direct::DescribePorts({&t.facts.ports.smbusHost, 1})),
          pair(direct::DescribePorts({&t.facts.ports.lm78Isa, 1})),
          both(direct::DescribePorts(
              std::vector<direct::PortRange>{t.facts.ports.lm78Isa, t.facts.ports.smbusHost})),
          granted(direct::DescribePorts(t.decision.ranges)),
          asked(t.choice.mode == BusChoice::Mode::kPorts),
          head(name + ": " + NoHostAdapter()) {}

    // Held by reference and read again by the methods below, so a Names must not outlive the
    // Telling it was made from. Words keeps it on its own stack.
    const Telling& t;
    const std::string name;
    const std::string device;
    const std::string named;  // the device and, where sysfs has it, the adapter's name
    const std::string host;
    const std::string pair;
    // Both ranges the program would take, whatever was decided; `granted` holds only the
    // decision's ranges. With the LM78's pair owned, `granted` names the host's ports alone.
    const std::string both;
    const std::string granted;
    const bool asked;        // --bus=ports, not the consent of --bus=auto
    const std::string head;  // --bus=auto's start: why the kernel road is not taken

    // Why the direct ports are out of reach, and what to do.
    std::string NoPortAccess(const std::string& ports, int error) const {
        // Tested before the error is worded: Reason::kNoPortIo passes 0 for it, which would
        // otherwise read as a refusal by ioperm with no error behind it.
        if (!t.facts.portIo) {
            return "I/O ports " + ports +
                   " exist only on x86 machines; run kelvane-sim for the simulated board.";
        }
        return "no access to I/O ports " + ports + " (ioperm: " + Errno(error) + "). " +
               direct::PortAccessAdvice(error, File());
    }
    // "the LM78's I/O ports ... (owner)" after `joint` where a driver owns them.
    std::string PairNote(const char* joint) const {
        // Drops the joint along with the note, so callers can append the result unconditionally
        // and no dangling "and" is left when the pair has no owner.
        if (!t.facts.pairOwner) return {};
        return joint + std::string("the LM78's I/O ports ") + pair + " (" +
               t.facts.pairOwner->name + ")";
    }
    // The fallback matters: AndADriverOwns() is evaluated before PairNote finds that there is no
    // owner, so this runs on an empty pairOwner too. The word is then thrown away with the joint.
    const char* PairOwns() const { return t.facts.pairOwner ? t.facts.pairOwner->Owns() : "owns"; }
    std::string PairOwnerName() const {
        return t.facts.pairOwner ? t.facts.pairOwner->name : std::string();
    }
    // A joint for PairNote. For an owner with `seen` false the two together read ", and a kernel
    // driver may own the LM78's I/O ports ...".
    std::string AndADriverOwns() const {
        return std::string(", and a kernel driver ") + PairOwns() + " ";
    }
    // What the setcap command is to name. programFile goes in as it stands; only the fallback,
    // programPath, is passed through ShellWord here.
    std::string File() const {
        return t.programFile.empty() ? process::ShellWord(t.programPath) : t.programFile;
    }
    // Ends the whole line, full stop and kNothingAnswers included, so nothing may be appended
    // after it.
    std::string LeftAlone() const {
        return ", so the I/O ports are left alone; " + std::string(kOtherAdapters) + "." +
               kNothingAnswers;
    }
    std::string Refused() const { return name + ": --bus=ports refused: "; }
    // `what` carries both the missing reads and their consequence ("..., so it does not answer"),
    // because one chip may be lost while the other still answers.
    std::string Lacking(const char* what) const {
        return name + ": " + named + " cannot do " + what +
               "; --bus=i2c-dev:N takes another adapter (i2cdetect -l lists them).";
    }
};

}  // namespace

// Words the reason it is handed and never looks at t.decision.why, so the same Telling serves for
// the road's own account, for a single chip's reason or for a setback. The result has no newline,
// and is empty for kNone.
std::string Words(Reason reason, const Telling& t) {
    const Names n(t);
    // Which fields count depends on the reason: `error` is an errno value, `holder` a process id,
    // and `detail` the lock file's path in the lock cases but an account of the failed step in the
    // keeper cases.
    const Setback& s = t.setback;
    switch (reason) {
        case Reason::kNone:
            return {};
        case Reason::kAdapterAsked:
            return n.name + ": using " + n.named +
                   ", as --bus=i2c-dev:" + std::to_string(t.decision.adapter) + " asks.";
        case Reason::kPortsTaken:
            return n.asked
                       ? n.name + ": using I/O ports " + n.both + " directly, as --bus=ports asks."
                       : n.head + "; using I/O ports " + n.both + " directly.";
        // No kNothingAnswers here: the host's ports are still granted, so only the LM78 is lost.
        case Reason::kPairOwned:
            return (n.asked
                        ? n.name + ": using I/O ports " + n.host +
                              " directly, as --bus=ports asks, not the LM78's "
                        : n.head + "; using I/O ports " + n.host + " directly, not the LM78's ") +
                   n.pair + ", which a kernel driver " + n.PairOwns() + " (" + n.PairOwnerName() +
                   "), so the LM78 does not answer.";
        case Reason::kNoPortIo:
            return (n.asked ? n.name + ": " : n.head + ", and ") + n.NoPortAccess(n.both, 0) +
                   kNothingAnswers;
        case Reason::kHostOwned: {
            // Decide gives this reason only with hostOwner set; the fallbacks keep an empty
            // optional from being dereferenced if Words is called with other facts.
            const std::string owned =
                std::string("a kernel driver ") +
                (t.facts.hostOwner ? t.facts.hostOwner->Owns() : "owns") + " the SMBus host (" +
                (t.facts.hostOwner ? t.facts.hostOwner->name : std::string()) + ")" +
                n.PairNote(kAndThe);
            if (!n.asked) return n.head + ", and " + owned + n.LeftAlone();
            // Only --bus=ports can get here with a hostAdapter, since --bus=auto takes the kernel
            // road as soon as there is one. That is why sharing the bus by leaving out --bus is
            // offered here alone.
            return n.Refused() + owned +
                   ", and raw port access would collide with its transfers; " +
                   (t.facts.hostAdapter ? "leave out --bus to share the bus through " +
                                              kernel::I2cDevPath(t.facts.hostAdapter->number)
                                        : std::string(kOtherAdapters)) +
                   "." + kNothingAnswers;
        }
        case Reason::kNoPiix4Function:
            // The string behind c_str() is a temporary that lives to the end of the full
            // expression, long enough for PairNote to copy it.
            if (!n.asked) {
                return n.head + ", and no PIIX4-family SMBus function is on the PCI bus" +
                       n.PairNote(n.AndADriverOwns().c_str()) + n.LeftAlone();
            }
            return n.Refused() +
                   "no PIIX4-family SMBus function is on the PCI bus, so whatever answers at " +
                   n.host + " is no host kelvane may drive" +
                   n.PairNote(n.AndADriverOwns().c_str()) + "; " + kOtherAdapters + "." +
                   kNothingAnswers;
        // Needs no `asked` branch: Decide skips the consent check for --bus=ports, so this always
        // follows from --bus=auto and can open with `head`.
        case Reason::kNotGranted:
            return n.head +
                   "; load its kernel driver (sudo modprobe i2c-piix4 i2c-dev), or have an "
                   "administrator grant the program the I/O ports: sudo setcap cap_sys_rawio+ep " +
                   n.File() + "." + kNothingAnswers;
        case Reason::kNoI2cDevModule:
            return n.name + ": no " + n.named +
                   "; load the i2c-dev module: sudo modprobe i2c-dev." + kNothingAnswers;
        case Reason::kNoDeviceNode:
            return n.name + ": no " + n.named + "; i2cdetect -l lists the adapters there are." +
                   kNothingAnswers;
        case Reason::kDeviceNotAllowed:
            return n.name + ": no permission to open " + n.named +
                   "; add yourself to the i2c group, or grant access to " + n.device + "." +
                   kNothingAnswers;
        case Reason::kDeviceUnopenable:
            return n.name + ": cannot open " + n.named + ": " + Errno(s.error) +
                   "; i2cdetect -l lists the adapters there are." + kNothingAnswers;
        case Reason::kFunctionsUnknown:
            return n.name + ": cannot ask " + n.named +
                   " what it can do (I2C_FUNCS: " + Errno(s.error) +
                   "), so no read is tried; i2cdetect -l lists the adapters there are.";
        case Reason::kNoByteData:
            return n.Lacking(
                "SMBus byte-data reads, by which the LM78 is read, so it does not "
                "answer");
        case Reason::kNoWordData:
            return n.Lacking(
                "SMBus word-data reads, by which the LM75 is read, so it does not "
                "answer");
        case Reason::kNeitherRead:
            return n.Lacking(
                "SMBus byte-data and word-data reads, by which the LM78 and the LM75 "
                "are read, so neither answers");
        // A holder of 0 means the process is not known, and the parenthesis is left out.
        case Reason::kLockHeld:
            return n.name + ": another monitor" +
                   (s.holder != 0 ? " (process " + std::to_string(s.holder) + ")" : "") +
                   " is using the I/O ports " + n.granted + "; close it first.";
        case Reason::kLockNotOurs:
            return n.name + ": the lock file " + s.detail + " is not one kelvane made (" +
                   NotOurs(s.error) +
                   "), so it is left alone and the I/O ports stay closed; remove it (sudo rm " +
                   s.detail + ") and start again." + kNothingAnswers;
        case Reason::kLockOfAnotherUser:
            return n.name + ": the lock file " + s.detail + " belongs to another user (" + s.owner +
                   "), who could remove it while this monitor held it and start a second one, "
                   "so it is left alone and the I/O ports stay closed; close that user's "
                   "kelvane, remove the file (sudo rm " +
                   s.detail + ") and start again." + kNothingAnswers;
        case Reason::kLockUntakable:
            return n.name + ": cannot take the lock " + s.detail + " (" + Errno(s.error) +
                   ") that keeps a second monitor off the I/O ports; check that " +
                   t.lockDirectory.string() + " exists and every user may create files in it." +
                   kNothingAnswers;
        // Names `granted` rather than `both`, so a pair left to its driver is not listed among the
        // ports refused. Under --bus=auto the line also says why the kernel road was not taken.
        case Reason::kNoPortAccess:
            return n.name + ": " + (n.asked ? std::string() : NoHostAdapter() + ", and ") +
                   n.NoPortAccess(n.granted, s.error) + kNothingAnswers;
        case Reason::kKeeperDropFailed:
            return n.name + ": the port keeper could not give up its privileges (" + s.detail +
                   "), so the ports stay closed. Report this as a bug." + kNothingAnswers;
        case Reason::kKeeperConfineFailed:
            return n.name + ": the port keeper could not confine itself (" + s.detail + ": " +
                   Errno(s.error) + "), so the ports stay closed. Report this as a bug." +
                   kNothingAnswers;
        // Zero means there is no errno to report; wording it would put a success message in a
        // failure line.
        case Reason::kKeeperLost:
            return n.name + ": the port keeper did not start" +
                   (s.error != 0 ? " (" + Errno(s.error) + ")" : std::string()) +
                   ", so the ports stay closed." + kNothingAnswers;
    }
    // The switch has no default, which lets a compiler warn when a new Reason lacks its words; a
    // value outside the enum ends here as an empty line.
    return {};
}

std::string ForcedAddressWords(const std::string& programPath,
                               const std::optional<std::string>& driver, std::uint8_t address,
                               const std::string& device) {
    // An 8-bit address prints as two digits, e.g. 0x48, so four characters and the terminator fit.
    char at[8];
    std::snprintf(at, sizeof at, "0x%02X", address);
    return ProgramName(programPath) + ": a kernel driver" +
           (driver ? " (" + *driver + ")" : std::string()) + " holds " + at + " on " + device +
           "; reading it anyway (I2C_SLAVE_FORCE, as i2cget -f does): a read through a "
           "command byte changes nothing the driver relies on.";
}

}  // namespace kelvane::hw::road
